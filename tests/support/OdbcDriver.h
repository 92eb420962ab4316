#pragma once

#include <QString>

// The name under which unixODBC knows the SQLite 3 driver (Debian registers "SQLite3"); "" when
// none is registered.
QString sqliteOdbcDriver();
