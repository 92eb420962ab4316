#pragma once

#include "platform/db/RowOrder.h"
#include "platform/db/WriteTarget.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

// One statement text with the values of its positional `?` parameters, in order. A statement
// whose rows may be edited, appended to or deleted through a result set names the table and key
// it writes to; without one its result is read-only.
struct SqlStatement {
    QString text;
    QVariantList values;
    WriteTarget target = {};
    RowOrder order = {};
};
