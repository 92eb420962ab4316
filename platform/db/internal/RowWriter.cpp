#include "platform/db/internal/RowWriter.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/internal/DbDriver.h"

#include <QSqlRecord>

#include <utility>

RowWriter::RowWriter(DbConnection& connection, WriteTarget target, QStringList fields)
    : FConnection(connection)
    , FTarget(std::move(target))
    , FFields(std::move(fields))
{
    for (int i = 0; i < FFields.size(); ++i) {
        if (FFields.at(i).compare(FTarget.keyColumn, Qt::CaseInsensitive) == 0) {
            FKeyIndex = i;
            break;
        }
    }
}

QString RowWriter::keyName() const
{
    return FTarget.keyColumn;
}

QVariantList RowWriter::update(const QVariant& key, const QVariantList& row, const QList<int>& columns)
{
    QVariantList stored = row;
    if (columns.isEmpty())
        return stored;
    QStringList assignments;
    QVariantList values;
    for (int column : columns) {
        assignments.append(FFields.at(column) + QLatin1String(" = ?"));
        values.append(row.at(column));
    }
    values.append(key);
    const QString update = QStringLiteral("update %1 set %2 where %3 = ?")
                               .arg(FTarget.table, assignments.join(QLatin1String(", ")), keyName());
    if (FConnection.execute(update, values) == 0)
        throw DbError(QStringLiteral("The row with %1 %2 of %3 no longer exists on %4; nothing was updated")
                          .arg(keyName(), key.toString(), FTarget.table, FConnection.describe()));
    reread(key, stored);
    return stored;
}

QVariantList RowWriter::insert(const QVariantList& row, const QList<int>& columns)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (int column : columns) {
        names.append(FFields.at(column));
        marks.append(QStringLiteral("?"));
        values.append(row.at(column));
    }
    const QString insert = columns.isEmpty()
        ? QStringLiteral("insert into %1 default values").arg(FTarget.table)
        : QStringLiteral("insert into %1 (%2) values (%3)")
              .arg(FTarget.table, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    const QVariant key = insertedKey(insert, values);
    QVariantList stored = row;
    stored[FKeyIndex] = key;
    reread(key, stored);
    return stored;
}

void RowWriter::remove(const QVariant& key)
{
    const int affected = FConnection.execute(
        QStringLiteral("delete from %1 where %2 = ?").arg(FTarget.table, keyName()), {key});
    if (affected == 0)
        throw DbError(QStringLiteral("The row with %1 %2 of %3 no longer exists on %4; nothing was deleted")
                          .arg(keyName(), key.toString(), FTarget.table, FConnection.describe()));
}

// Runs the insert and answers the key the database gave this very row. The key is never looked
// for among the stored rows (the highest key, say): another client may have inserted since.
QVariant RowWriter::insertedKey(const QString& insert, const QVariantList& values)
{
    if (FConnection.dialect() != DbEngine::PostgreSQL)
        return sqliteInsertedKey(insert, values);
    QSqlQuery query = DbDriver::run(FConnection, insert + QLatin1String(" returning ") + keyName(), values);
    if (query.next() && !query.value(0).isNull())
        return query.value(0).toLongLong();
    throw DbError(QStringLiteral("The insert into %1 returned no %2 on %3")
                      .arg(FTarget.table, keyName(), FConnection.describe()));
}

// SQLite, directly or through ODBC: the driver's report, else the connection's own last rowid,
// which is the key of a table keyed by its integer primary key. When neither tells the key the
// insert is undone, so that a failed post leaves nothing behind and can be tried again; inside a
// transaction of the caller's it stays part of that one.
QVariant RowWriter::sqliteInsertedKey(const QString& insert, const QVariantList& values)
{
    const bool joined = FConnection.transactionRunning();
    QVariant key;
    const QString what = QStringLiteral("The insert into %1").arg(FTarget.table);
    FConnection.inTransaction(
        [&] {
            key = DbDriver::run(FConnection, insert, values).lastInsertId();
            if (!key.isValid() || key.isNull())
                key = lastRowid();
            if (key.isValid() && !key.isNull())
                return;
            const bool undone = !joined && FConnection.transactionRunning();
            throw DbError(
                QStringLiteral("The database did not tell the %1 of the row inserted into %2 on %3; %4")
                    .arg(keyName(), FTarget.table, FConnection.describe(),
                        undone ? QStringLiteral("the insert was undone")
                               : QStringLiteral("the row was written but cannot be shown")));
        },
        what);
    return key.toLongLong();
}

// The connection's last rowid; nothing from a data source that is not SQLite after all.
QVariant RowWriter::lastRowid()
{
    try {
        QSqlQuery rowid = DbDriver::run(FConnection, QStringLiteral("select last_insert_rowid()"));
        if (rowid.next() && rowid.value(0).toLongLong() > 0)
            return rowid.value(0).toLongLong();
    } catch (const DbError&) {
    }
    return {};
}

// Takes the row's stored values into row. The write itself has succeeded by then, so a failed
// re-read keeps the values as posted.
void RowWriter::reread(const QVariant& key, QVariantList& row)
{
    QSqlQuery query;
    try {
        query = DbDriver::run(FConnection,
            QStringLiteral("select * from %1 where %2 = ?").arg(FTarget.table, keyName()), {key});
    } catch (const DbError&) {
        return;
    }
    if (!query.next())
        return;
    const QSqlRecord stored = query.record();
    for (int i = 0; i < FFields.size(); ++i) {
        for (int j = 0; j < stored.count(); ++j) {
            if (stored.fieldName(j).compare(FFields.at(i), Qt::CaseInsensitive) == 0) {
                row[i] = query.value(j);
                break;
            }
        }
    }
}
