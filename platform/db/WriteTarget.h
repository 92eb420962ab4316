#pragma once

#include <QString>

// Where the rows of a result set are written back: the one table the statement reads and the
// key column that names a row there. Empty (no table) for a result that cannot be written.
struct WriteTarget {
    QString table;
    QString keyColumn;

    bool isEmpty() const { return table.isEmpty(); }
};
