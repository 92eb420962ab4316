/*
 * Turns a BatchTable description and the rows queued in it into SQL and runs it. chunks() cuts the
 * rows of add() into groups that fit one statement and hold no key twice, rowsStatement() builds
 * each group's text in the form chosen by the connection's engine, and sameStatement() builds
 * updates on slices of last keys; statements() lists both kinds in that order. run() prepares a
 * statement once per SQL text where its shape recurs, and writeTogether() runs the statements of
 * several writers all or nothing before discarding what each one queued.
 */
#include "platform/db/BatchWriter.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/PgArrays.h"
#include "platform/db/PreparedStatement.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <utility>

namespace
{

using Rule = BatchTable::Column::Rule;
using Mode = BatchTable::Mode;

// How the new value meets the stored one.
QString merged(Rule rule, const QString& fresh, const QString& old)
{
    // fresh and old are SQL expressions: where the new value stands (a parameter or a source
    // column) and the stored column qualified by its table. With fresh v.c0 and old t.c, Least
    // gives "case when v.c0 is null or t.c <= v.c0 then t.c else v.c0 end"; a NULL stored value
    // makes the comparison unknown, so the new value is taken.
    switch (rule) {
    case Rule::Set:
        break;
    case Rule::SetUnlessNull:
        return QStringLiteral("coalesce(%1, %2)").arg(fresh, old);
    case Rule::Add:
        return QStringLiteral("%2 + %1").arg(fresh, old);
    case Rule::Least:
        return QStringLiteral("case when %1 is null or %2 <= %1 then %2 else %1 end").arg(fresh, old);
    case Rule::Greatest:
        return QStringLiteral("case when %1 is null or %2 >= %1 then %2 else %1 end").arg(fresh, old);
    }
    return fresh;
}

QString placeholders(qsizetype count)
{
    // A count of 3 gives "?, ?, ?"; 0 gives an empty string.
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

// Rows listed one after another: "(?, ?), (?, ?)".
QString rowList(qsizetype rows, qsizetype width)
{
    return QStringList(rows, u'(' + placeholders(width) + u')').join(QStringLiteral(", "));
}

} // namespace

QString BatchTable::signature() const
{
    // Mode and rules enter as their enum numbers: table devices, Upsert, key id and a column seen
    // with Greatest give "devices|2|id|seen:4".
    QStringList parts {name, QString::number(int(mode)), keys.join(u',')};
    for (const Column& column : columns)
        parts << column.name + u':' + QString::number(int(column.rule));
    return parts.join(u'|');
}

BatchWriter::BatchWriter(DbConnection& connection, BatchTable table, QString what)
    : FConnection(connection)
    , FTable(std::move(table))
    , FWhat(std::move(what))
{
}

BatchWriter::~BatchWriter() = default;

BatchWriter::Form BatchWriter::form() const
{
    // SQLite, and any engine not named here, gets rows listed in one statement.
    switch (FConnection.engine()) {
    case DbEngine::PostgreSQL:
        return Form::Arrays;
    case DbEngine::ODBC:
        return Form::RowEach;
    case DbEngine::SQLite:
        break;
    }
    return Form::Rows;
}

qsizetype BatchWriter::width() const
{
    return FTable.keys.size() + FTable.columns.size();
}

int BatchWriter::rowsPerStatement() const
{
    switch (form()) {
    case Form::Arrays:
        return MostRows;
    case Form::RowEach:
        return 1;
    case Form::Rows:
        break;
    }
    // Rows that keep a statement within MostParameters values, from 1 to MostRows: width 3 gives
    // 256 / 3 = 85 rows, width 300 gives 0 and so 1.
    return int(std::clamp<qsizetype>(MostParameters / width(), 1, MostRows));
}

void BatchWriter::add(const QVariantList& row)
{
    FRows.append(row);
}

void BatchWriter::addSame(const QVariantList& row, const QVariantList& lastKeys)
{
    // With no last keys there is no row to update, so nothing is queued.
    if (!lastKeys.isEmpty())
        FSame.append({row, lastKeys});
}

void BatchWriter::discard()
{
    FRows.clear();
    FSame.clear();
}

QList<QList<QVariantList>> BatchWriter::chunks() const
{
    const int most = rowsPerStatement();
    const bool keyed = FTable.mode != Mode::Insert;
    QList<QList<QVariantList>> chunks;
    QSet<QString> keys;
    // Rows keep their order. A new chunk starts when the last is full or, for Update and Upsert,
    // when the row's key is already in it, so a key is written once per statement and a later row
    // for it lands in a later one: keys A, B, A give [A, B], [A].
    for (const QVariantList& row : FRows) {
        QString key;
        if (keyed) {
            QStringList parts;
            for (qsizetype at = 0; at < FTable.keys.size(); ++at)
                parts.append(row.value(at).toString());
            // A composite key becomes one set entry; values are compared by their toString() text.
            key = parts.join(QChar(0x1f));
        }
        if (chunks.isEmpty() || chunks.last().size() >= most || (keyed && keys.contains(key))) {
            chunks.append(QList<QVariantList>());
            keys.clear();
        }
        chunks.last().append(row);
        if (keyed)
            keys.insert(key);
    }
    return chunks;
}

QString BatchWriter::arrayParameter(const QString& column)
{
    // Filled on the first call for every key and column at once, so the types are asked for once
    // per writer; names are lower-cased so lookup ignores case, and the returned list is read in
    // the order of the names passed.
    if (FTypes.isEmpty()) {
        QStringList all = FTable.keys;
        for (const BatchTable::Column& each : std::as_const(FTable.columns))
            all.append(each.name);
        const QStringList parameters = PgArrays::parameters(FConnection, FTable.name, all, FWhat);
        for (qsizetype at = 0; at < all.size(); ++at)
            FTypes.insert(all.at(at).toLower(), parameters.at(at));
    }
    return FTypes.value(column.toLower());
}

BatchWriter::Statement BatchWriter::rowsStatement(const QList<QVariantList>& rows)
{
    // Keys are named k0, k1 and columns c0, c1, the names a values list or an unnest gets in the
    // SQL.
    QStringList names = FTable.keys;
    QStringList aliases;
    for (qsizetype at = 0; at < FTable.keys.size(); ++at)
        aliases.append(QStringLiteral("k%1").arg(at));
    for (qsizetype at = 0; at < FTable.columns.size(); ++at) {
        names.append(FTable.columns.at(at).name);
        aliases.append(QStringLiteral("c%1").arg(at));
    }
    const QString table = FTable.name;
    const Form shape = form();
    // The columns of an update or of an upsert's row found: fresh is where the new value stands.
    const auto assignments = [&](const std::function<QString(qsizetype)>& fresh) {
        QStringList set;
        for (qsizetype at = 0; at < FTable.columns.size(); ++at) {
            const BatchTable::Column& column = FTable.columns.at(at);
            set.append(column.name + QLatin1String(" = ")
                + merged(column.rule, fresh(at), table + u'.' + column.name));
        }
        return set.join(QStringLiteral(", "));
    };
    // source: where the key stands, "v.k%1" (its number filled in) or "?".
    const auto keysMatch = [&](const QString& source) {
        // A source with '%' is filled per key: "v.k%1" gives "t.id = v.k0 and t.site = v.k1"; "?"
        // stays a plain parameter for each key.
        QStringList match;
        for (qsizetype at = 0; at < FTable.keys.size(); ++at)
            match.append(
                QStringLiteral("%1.%2 = %3")
                    .arg(table, FTable.keys.at(at), source.contains(u'%') ? source.arg(at) : source));
        return match.join(QStringLiteral(" and "));
    };
    const QString conflict = QStringLiteral(" on conflict (%1) do update set ").arg(FTable.keys.join(u','))
        + assignments([&](qsizetype at) -> QString {
              return QStringLiteral("excluded.") + FTable.columns.at(at).name;
          });

    Statement statement;
    // Here the text does not depend on the count of rows, so keep stays true and one prepared
    // statement serves every chunk.
    if (shape == Form::Arrays) {
        for (const QVariant& array : PgArrays::values(rows, width()))
            statement.values.append(array);
        QStringList parameters;
        for (const QString& name : std::as_const(names))
            parameters.append(arrayParameter(name));
        const QString unnest = QStringLiteral("unnest(%1)").arg(parameters.join(QStringLiteral(", ")));
        const QString list = aliases.join(QStringLiteral(", "));
        switch (FTable.mode) {
        case Mode::Insert:
            // In the arrays' order, so that keys made by the table are given in the rows' order.
            statement.sql
                = QStringLiteral("insert into %1 (%2) select %3 from %4 with ordinality as v(%3, n) "
                                 "order by n")
                      .arg(table, names.join(QStringLiteral(", ")), list, unnest);
            break;
        case Mode::Update:
            statement.sql
                = QStringLiteral("update %1 set %2 from %3 as v(%4) where %5")
                      .arg(table, assignments([](qsizetype at) { return QStringLiteral("v.c%1").arg(at); }),
                          unnest, list, keysMatch(QStringLiteral("v.k%1")));
            break;
        case Mode::Upsert:
            statement.sql = QStringLiteral("insert into %1 (%2) select %3 from %4 as v(%3)")
                                .arg(table, names.join(QStringLiteral(", ")), list, unnest)
                + conflict;
            break;
        }
        return statement;
    }

    for (const QVariantList& row : rows)
        statement.values += row;
    // Row lists change the text with their count, so only a single row or a full chunk, the shapes
    // that recur, are kept prepared; a last partial chunk is prepared for one use.
    statement.keep = rows.size() == 1 || rows.size() == rowsPerStatement();
    switch (FTable.mode) {
    case Mode::Insert:
        statement.sql
            = QStringLiteral("insert into %1 (%2) values ").arg(table, names.join(QStringLiteral(", ")))
            + rowList(rows.size(), width());
        break;
    case Mode::Update:
        if (rows.size() == 1) {
            // The columns' values come before the keys'.
            statement.values = rows.first().mid(FTable.keys.size()) + rows.first().mid(0, FTable.keys.size());
            // The set's parameters come before the where's in this text.
            statement.sql = QStringLiteral("update %1 set %2 where %3")
                                .arg(table, assignments([](qsizetype) { return QStringLiteral("?"); }),
                                    keysMatch(QStringLiteral("?")));
        } else {
            statement.sql = QStringLiteral("with v(%1) as (values %2) update %3 set %4 from v where %5")
                                .arg(aliases.join(QStringLiteral(", ")), rowList(rows.size(), width()), table,
                                    assignments([](qsizetype at) { return QStringLiteral("v.c%1").arg(at); }),
                                    keysMatch(QStringLiteral("v.k%1")));
        }
        break;
    case Mode::Upsert:
        statement.sql
            = QStringLiteral("insert into %1 (%2) values ").arg(table, names.join(QStringLiteral(", ")))
            + rowList(rows.size(), width()) + conflict;
        break;
    }
    return statement;
}

BatchWriter::Statement BatchWriter::sameStatement(const Same& same, const QVariantList& keys)
{
    // Every key but the last is fixed by the row; the last key's values are the list. With keys
    // site, id and columns a, b, the row holds site, a, b, and the values go a, b, site, then the
    // ids: set's parameters, then the where's.
    const qsizetype fixed = FTable.keys.size() - 1;
    QStringList set;
    for (const BatchTable::Column& column : std::as_const(FTable.columns))
        set.append(column.name + QLatin1String(" = ")
            + merged(column.rule, QStringLiteral("?"), FTable.name + u'.' + column.name));
    QStringList match;
    for (qsizetype at = 0; at < fixed; ++at)
        match.append(FTable.keys.at(at) + QLatin1String(" = ?"));
    Statement statement;
    statement.values = same.row.mid(fixed) + same.row.mid(0, fixed);
    const QString last = FTable.keys.last();
    if (form() == Form::Arrays) {
        QList<QVariantList> rows;
        for (const QVariant& key : keys)
            rows.append({key});
        statement.values += PgArrays::values(rows, 1);
        match.append(QStringLiteral("%1 = any(%2)").arg(last, arrayParameter(last)));
    } else {
        statement.values += keys;
        match.append(QStringLiteral("%1 in (%2)").arg(last, placeholders(keys.size())));
        // The in list grows with the keys, so only a full slice of sameKeys() is kept prepared.
        statement.keep = keys.size() == sameKeys();
    }
    statement.sql
        = QStringLiteral("update %1 set %2 where %3")
              .arg(FTable.name, set.join(QStringLiteral(", ")), match.join(QStringLiteral(" and ")));
    return statement;
}

int BatchWriter::sameKeys() const
{
    // Outside PostgreSQL what remains of MostParameters after a row's width: width 4 leaves 252
    // keys a statement, never fewer than 1.
    return form() == Form::Arrays ? MostRows : int(std::max<qsizetype>(MostParameters - width(), 1));
}

QList<BatchWriter::Statement> BatchWriter::statements()
{
    QList<Statement> statements;
    // Rows of add() come first, then each Same cut into slices of sameKeys(): 600 keys at 252 a
    // slice give 252, 252 and 96.
    for (const QList<QVariantList>& rows : chunks())
        statements.append(rowsStatement(rows));
    for (const Same& same : std::as_const(FSame)) {
        for (qsizetype from = 0; from < same.lastKeys.size(); from += sameKeys())
            statements.append(sameStatement(same, same.lastKeys.mid(from, sameKeys())));
    }
    return statements;
}

void BatchWriter::run(const Statement& statement)
{
    if (!statement.keep) {
        PreparedStatement(FConnection, statement.sql).execute(statement.values, FWhat);
        return;
    }
    // Found by SQL text, so equal shapes share one prepared statement for the writer's life.
    std::unique_ptr<PreparedStatement>& prepared = FPrepared[statement.sql];
    if (!prepared)
        prepared = std::make_unique<PreparedStatement>(FConnection, statement.sql);
    prepared->execute(statement.values, FWhat);
}

void BatchWriter::runAll(DbConnection& connection,
    const QList<std::pair<BatchWriter*, Statement>>& statements, const QString& what)
{
    // A single statement is all or nothing by itself: no begin and commit to wait for.
    if (statements.size() == 1) {
        statements.first().first->run(statements.first().second);
        return;
    }
    connection.inTransaction(
        [&] {
            for (const auto& [writer, statement] : statements)
                writer->run(statement);
        },
        what);
}

void BatchWriter::write()
{
    writeTogether({this}, FWhat);
}

void BatchWriter::writeTogether(const QList<BatchWriter*>& writers, const QString& what)
{
    QList<std::pair<BatchWriter*, Statement>> all;
    bool single = true;
    for (BatchWriter* writer : writers) {
        const QList<Statement> own = writer->statements();
        single = single && own.size() <= 1;
        for (const Statement& statement : own)
            all.append({writer, statement});
    }
    if (all.isEmpty())
        return;
    // PostgreSQL runs statements on different tables as one, each a part of its with clause:
    // one round trip for the batch, and all or nothing without a transaction of its own.
    if (single && all.size() > 1 && all.first().first->form() == Form::Arrays) {
        // The last statement stays the main one and each earlier one becomes a part of its with
        // clause, values bound in the same order: A, B, C give "with w0 as (A), w1 as (B) C" with
        // A's, then B's, then C's values.
        Statement together = all.last().second;
        QStringList parts;
        QVariantList values;
        for (qsizetype at = 0; at + 1 < all.size(); ++at) {
            parts.append(QStringLiteral("w%1 as (%2)").arg(at).arg(all.at(at).second.sql));
            values += all.at(at).second.values;
        }
        together.sql = QStringLiteral("with ") + parts.join(QStringLiteral(", ")) + u' ' + together.sql;
        together.values = values + together.values;
        all = {{all.first().first, together}};
    }
    // Runs on the first writer's connection; a throw leaves every writer's rows waiting, since the
    // discard below is not reached.
    runAll(all.first().first->FConnection, all, what);
    for (BatchWriter* writer : writers)
        writer->discard();
}
