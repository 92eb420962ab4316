#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What a BatchWriter writes: a table, its key columns and the columns written, each with how a
// new value meets the one stored (an update, or an upsert that finds its row). The unit that knows
// the table describes it; the writer makes every statement from the description.
struct BatchTable {
    enum class Mode {
        // New rows of the columns (keys, if any, first).
        Insert,
        // Rows found by their keys get the columns; a key no row has is no failure.
        Update,
        // An update where the row exists, an insert of keys and columns where not.
        Upsert,
    };
    struct Column {
        enum class Rule {
            Set,
            // NULL leaves the stored value as it is.
            SetUnlessNull,
            // The stored value plus the new one.
            Add,
            // The lower (higher) of the two; NULL on either side gives the other.
            Least,
            Greatest,
        };
        QString name;
        Rule rule = Rule::Set;
    };

    QString name;
    Mode mode = Mode::Insert;
    QStringList keys;
    QList<Column> columns;

    // What tells two descriptions apart: the table with its keys and columns.
    QString signature() const;
};

// Rows for a table, taken out of one writer to be written by another (on another connection).
struct BatchRows {
    BatchTable table;
    QList<QVariantList> rows;
};
