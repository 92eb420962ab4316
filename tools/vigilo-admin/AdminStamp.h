#pragma once

#include <QString>

class DbConnection;

// Who the devices a command writes are stamped as created and modified by: the connection's
// User ID, else the user running the command.
QString adminStampUser(const DbConnection& connection);
