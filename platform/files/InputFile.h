#pragma once

#include <QString>

class QFile;

// Opens name to be read as a stream: "-" is standard input, anything else must be a regular
// file. A folder, a device (/dev/zero never ends) or a named pipe (its open waits for a writer)
// is refused before a byte is read. Answers "" when file is open, else a message that says why.
QString openInputFile(QFile& file, const QString& name);
