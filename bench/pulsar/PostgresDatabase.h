#pragma once

#include <QString>

// A database of the benchmark's own on the PostgreSQL server that VIGILO_TEST_PG names (its role
// may create databases), dropped when the object goes.
class PostgresDatabase
{
public:
    static inline const char* const Variable = "VIGILO_TEST_PG";

    // Throws DbError when it cannot be created.
    PostgresDatabase();
    ~PostgresDatabase();
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    QString connectionString() const { return FConnectionString; }

private:
    QString FName;
    QString FConnectionString;
};
