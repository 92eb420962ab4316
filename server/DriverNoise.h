#pragma once

#include <QString>

// The database driver's warning for each prepared statement it cannot free on a connection that
// the database has dropped (a restart, a terminated backend): one line per statement as the dead
// connection closes, nothing anybody can act on. The server says once that the connection was lost
// and once that it is back; in between these warnings are muted, and only these.
namespace DriverNoise
{

void setConnectionLost(bool lost);
// Whether a message of the toolkit is such a warning and the connection is known lost.
bool muted(const QString& message);

} // namespace DriverNoise
