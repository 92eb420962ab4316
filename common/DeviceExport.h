#pragma once

#include <QByteArray>

class DbConnection;

// Every device of the inventory as a device file: CSV in UTF-8, a header line, the columns of a
// device as an import reads them, then the server's ping times in ISO 8601 local time (empty when
// never set). Devices come in the order they were created, so that a file imported into an
// empty inventory exports the same again. Throws DbError.
QByteArray ExportDevices(DbConnection& connection);
