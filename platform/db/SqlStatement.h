#pragma once

#include "platform/db/WriteTarget.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

// An order a result set puts its rows in after reading them, for an order that SQL cannot give
// on every engine: by a key computed once a row from one field, compared byte by byte. The sort
// is stable, so rows with equal keys keep the statement's own order.
struct RowOrder {
    QString field;
    std::function<QByteArray(const QVariant&)> key;
};

// One statement text with the values of its positional `?` parameters, in order. A statement
// whose rows may be edited, appended to or deleted through a result set names the table and key
// it writes to; without one its result is read-only.
struct SqlStatement {
    QString text;
    QVariantList values;
    WriteTarget target = {};
    RowOrder order = {};
};
