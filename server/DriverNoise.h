#pragma once

#include <QString>

// The database driver's warning for each prepared statement it cannot free, one line per
// statement. It comes when a connection the database has dropped (a restart, a terminated backend)
// lets its statements go, often before anything has told the server of the loss; the statements
// died with the connection, so there is nothing to act on. The server says itself once that the
// connection was lost and once that it is back. These warnings are muted, and only these.
namespace DriverNoise
{

// Whether a message of the toolkit is such a warning.
bool muted(const QString& message);

} // namespace DriverNoise
