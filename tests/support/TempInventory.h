#pragma once

#include "platform/db/DbConnection.h"
#include "platform/db/DbEngine.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The name of a test instance for INSTANTIATE_TEST_SUITE_P: "SQLite", "PostgreSQL". A function
// object, so that this header needs no test framework (the benchmarks use TempInventory too).
struct TempInventoryEngineName {
    template <class ParamInfo> std::string operator()(const ParamInfo& info) const
    {
        return dbEngineName(info.param).toStdString();
    }
};

// A fresh inventory for one test or benchmark run: an SQLite file in its own temporary folder (or
// at a path the test chooses), or a new PostgreSQL database created through the role of
// VIGILO_TEST_PG (it may create databases) and dropped at the end. With Contents::Tables the inventory tables
// exist (with the latency history); with Contents::EarlierTables only AssetList and AddInfo, as an
// installation made before the history has them; with Contents::Empty the database is empty (for SQLite: the
// file does not exist yet).
class TempInventory
{
public:
    enum class Contents { Tables, EarlierTables, Empty };

    // Told when a PostgreSQL database could not be dropped at the end; by default the message goes
    // to standard error. The test programs make it a test failure.
    using DropFailureHandler = std::function<void(const QString& message)>;
    static void setDropFailureHandler(DropFailureHandler handler);

    explicit TempInventory(DbEngine engine, Contents contents = Contents::Tables);
    // An SQLite inventory at sqliteFile, where a program's settings will look for it; the file (in
    // a folder that exists) is the test's and stays at the end.
    explicit TempInventory(const QString& sqliteFile, Contents contents = Contents::Tables);
    ~TempInventory();
    TempInventory(const TempInventory&) = delete;
    TempInventory& operator=(const TempInventory&) = delete;

    // The engines a database test runs on.
    static std::vector<DbEngine> engines() { return {DbEngine::SQLite, DbEngine::PostgreSQL}; }
    // Why tests on this engine cannot run here ("" when they can): PostgreSQL needs
    // VIGILO_TEST_PG, which scripts/with-postgres sets.
    static QString unavailableReason(DbEngine engine);
    // For INSTANTIATE_TEST_SUITE_P: "SQLite", "PostgreSQL".
    static constexpr TempInventoryEngineName engineName {};

    DbEngine engine() const { return FEngine; }
    // The string that opens this inventory, credentials included.
    QString connectionString() const { return FConnectionString; }
    // A folder of the test's own (settings files, extra files); removed at the end. For an
    // inventory at a chosen path: the folder of its file, which stays.
    QString folder() const;
    // The SQLite file ("" for PostgreSQL).
    QString sqliteFile() const { return FSqliteFile; }
    // An open connection to the inventory. Only with tables, or after the test has
    // created the file of an empty SQLite inventory.
    DbConnection& connection();

private:
    void fill(Contents contents);

    DbEngine FEngine;
    std::unique_ptr<QTemporaryDir> FFolder;
    QString FConnectionString;
    QString FSqliteFile;
    QString FDatabaseName;
    std::unique_ptr<DbConnection> FConnection;
};

// Ends the test as skipped (the macro is for tests only: it expands to the test framework's skip) when its
// engine cannot run here.
#define SKIP_UNLESS_ENGINE_AVAILABLE(engine)                                                                 \
    do {                                                                                                     \
        const QString skipReason_ = TempInventory::unavailableReason(engine);                                \
        if (!skipReason_.isEmpty())                                                                          \
            GTEST_SKIP() << skipReason_.toStdString();                                                       \
    } while (false)
