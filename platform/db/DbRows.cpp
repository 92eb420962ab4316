#include "platform/db/DbRows.h"

#include <QSqlQuery>

DbRows::DbRows(QSqlQuery query)
    : FQuery(std::make_unique<QSqlQuery>(std::move(query)))
{
}

DbRows::DbRows(DbRows&& other) noexcept = default;
DbRows& DbRows::operator=(DbRows&& other) noexcept = default;
DbRows::~DbRows() = default;

bool DbRows::next()
{
    return FQuery->next();
}

QVariant DbRows::value(int column) const
{
    return FQuery->value(column);
}

QVariant DbRows::value(const QString& name) const
{
    return FQuery->value(name);
}

bool DbRows::isNull(int column) const
{
    return FQuery->isNull(column);
}

int DbRows::rowsAffected() const
{
    return FQuery->numRowsAffected();
}

void DbRows::finish()
{
    FQuery->finish();
}
