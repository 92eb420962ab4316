#pragma once

#include <QString>

// Starts a program or opens a document the way the device actions and the help menu expect:
// both texts trimmed; a leading %NAME% in the program is replaced by that environment variable;
// "xdg-open", "iexplore" or "iexplore.exe" (the last two in any case; any folder) open the
// parameters with the desktop's default application (an address as a web address); everything
// else goes to shellOpen. Reports nothing.
void ExecuteProgram(const QString& program, const QString& parameters);
