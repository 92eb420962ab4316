#include "platform/db/RowWriter.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <utility>

RowWriter::RowWriter(DbConnection& connection, WriteTarget target, QSqlRecord fields)
    : m_connection(connection)
    , m_target(std::move(target))
    , m_fields(std::move(fields))
{
    for (int i = 0; i < m_fields.count(); ++i) {
        if (m_fields.fieldName(i).compare(m_target.keyColumn, Qt::CaseInsensitive) == 0) {
            m_keyIndex = i;
            break;
        }
    }
}

QString RowWriter::keyName() const
{
    return m_target.keyColumn;
}

QVariantList RowWriter::update(const QVariant& key, const QVariantList& row, const QList<int>& columns)
{
    QVariantList stored = row;
    if (columns.isEmpty())
        return stored;
    QStringList assignments;
    QVariantList values;
    for (int column : columns) {
        assignments.append(m_fields.fieldName(column) + QLatin1String(" = ?"));
        values.append(row.at(column));
    }
    values.append(key);
    const QString update = QStringLiteral("update %1 set %2 where %3 = ?")
                               .arg(m_target.table, assignments.join(QLatin1String(", ")), keyName());
    if (m_connection.execute(update, values) == 0)
        throw DbError(QStringLiteral("The row with %1 %2 of %3 no longer exists on %4; nothing was updated")
                          .arg(keyName(), key.toString(), m_target.table, m_connection.describe()));
    reread(key, stored);
    return stored;
}

QVariantList RowWriter::insert(const QVariantList& row, const QList<int>& columns)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (int column : columns) {
        names.append(m_fields.fieldName(column));
        marks.append(QStringLiteral("?"));
        values.append(row.at(column));
    }
    const QString insert = columns.isEmpty()
        ? QStringLiteral("insert into %1 default values").arg(m_target.table)
        : QStringLiteral("insert into %1 (%2) values (%3)")
              .arg(m_target.table, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    const QVariant key = insertedKey(insert, values);
    QVariantList stored = row;
    stored[m_keyIndex] = key;
    reread(key, stored);
    return stored;
}

void RowWriter::remove(const QVariant& key)
{
    const int affected = m_connection.execute(
        QStringLiteral("delete from %1 where %2 = ?").arg(m_target.table, keyName()), {key});
    if (affected == 0)
        throw DbError(QStringLiteral("The row with %1 %2 of %3 no longer exists on %4; nothing was deleted")
                          .arg(keyName(), key.toString(), m_target.table, m_connection.describe()));
}

// Runs the insert and answers the key the database gave this very row. The key is never looked
// for among the stored rows (the highest key, say): another client may have inserted since.
QVariant RowWriter::insertedKey(const QString& insert, const QVariantList& values)
{
    if (m_connection.dialect() != DbEngine::PostgreSQL)
        return sqliteInsertedKey(insert, values);
    QSqlQuery query = m_connection.run(insert + QLatin1String(" returning ") + keyName(), values);
    if (query.next() && !query.value(0).isNull())
        return query.value(0).toLongLong();
    throw DbError(QStringLiteral("The insert into %1 returned no %2 on %3")
                      .arg(m_target.table, keyName(), m_connection.describe()));
}

// SQLite, directly or through ODBC: the driver's report, else the connection's own last rowid,
// which is the key of a table keyed by its integer primary key. When neither tells the key the
// insert is undone, so that a failed post leaves nothing behind and can be tried again.
QVariant RowWriter::sqliteInsertedKey(const QString& insert, const QVariantList& values)
{
    QSqlDatabase db = m_connection.database();
    // false inside a transaction of the caller's: the insert is then part of that one.
    const bool own = db.transaction();
    QVariant key;
    try {
        key = m_connection.run(insert, values).lastInsertId();
    } catch (const DbError&) {
        if (own)
            db.rollback();
        throw;
    }
    if (!key.isValid() || key.isNull()) {
        // A data source that is not SQLite after all has no last_insert_rowid(): no key either.
        try {
            QSqlQuery rowid = m_connection.run(QStringLiteral("select last_insert_rowid()"));
            if (rowid.next() && rowid.value(0).toLongLong() > 0)
                key = rowid.value(0).toLongLong();
        } catch (const DbError&) {
        }
    }
    if (!key.isValid() || key.isNull()) {
        const bool undone = own && db.rollback();
        throw DbError(QStringLiteral("The database did not tell the %1 of the row inserted into %2 on %3; %4")
                          .arg(keyName(), m_target.table, m_connection.describe(),
                              undone ? QStringLiteral("the insert was undone")
                                     : QStringLiteral("the row was written but cannot be shown")));
    }
    if (own && !db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        throw DbError(QStringLiteral("Committing the insert into %1 failed on %2: %3")
                          .arg(m_target.table, m_connection.describe(), error));
    }
    return key.toLongLong();
}

// Takes the row's stored values into row. The write itself has succeeded by then, so a failed
// re-read keeps the values as posted.
void RowWriter::reread(const QVariant& key, QVariantList& row)
{
    QSqlQuery query;
    try {
        query = m_connection.run(
            QStringLiteral("select * from %1 where %2 = ?").arg(m_target.table, keyName()), {key});
    } catch (const DbError&) {
        return;
    }
    if (!query.next())
        return;
    const QSqlRecord stored = query.record();
    for (int i = 0; i < m_fields.count(); ++i) {
        for (int j = 0; j < stored.count(); ++j) {
            if (stored.fieldName(j).compare(m_fields.fieldName(i), Qt::CaseInsensitive) == 0) {
                row[i] = query.value(j);
                break;
            }
        }
    }
}
