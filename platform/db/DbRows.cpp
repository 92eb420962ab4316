/*
 * Each call forwards to the driver's query in the DriverQuery that DbRows owns alone, so a DbRows
 * hands out only Qt values.
 */
#include "platform/db/DbRows.h"

#include "platform/db/internal/DriverQuery.h"

DbRows::DbRows(std::unique_ptr<DriverQuery> query)
    : FQuery(std::move(query))
{
}

// A move hands the owned query over, and the source is left with none to read.
DbRows::DbRows(DbRows&& other) noexcept = default;
DbRows& DbRows::operator=(DbRows&& other) noexcept = default;
DbRows::~DbRows() = default;

bool DbRows::next()
{
    return FQuery->query.next();
}

QVariant DbRows::value(int column) const
{
    return FQuery->query.value(column);
}

QVariant DbRows::value(const QString& name) const
{
    return FQuery->query.value(name);
}

bool DbRows::isNull(int column) const
{
    return FQuery->query.isNull(column);
}

void DbRows::finish()
{
    FQuery->query.finish();
}
