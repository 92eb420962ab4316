#pragma once

#include <QByteArray>

class DbConnection;

// Every device of the inventory as a device file: CSV in UTF-8, a header line, the columns of a
// device as an import reads them, then the server's ping times in ISO 8601 local time (empty when
// never set). Devices come in the order they were created, so that a file imported into an
// empty inventory exports the same again. Values are written as they are, so that the file
// imports back unchanged; safeForSpreadsheets puts an apostrophe before each value that begins
// with =, +, -, @, a tab or a carriage return, so that a spreadsheet program opening the file
// shows it as text instead of running it as a formula (such a file is for reading, not for
// importing again). Throws DbError.
QByteArray ExportDevices(DbConnection& connection, bool safeForSpreadsheets = false);
