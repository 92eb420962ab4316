#pragma once

#include <QSqlQuery>

// The driver's statement behind a result (DbRows) or a prepared statement of this layer, kept
// out of their public headers so that no caller meets a Qt SQL type.
struct DriverQuery {
    QSqlQuery query;
};
