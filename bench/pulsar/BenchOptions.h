#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The command line of pulsar-bench.
struct BenchOptions {
    bool fping = true;
    bool server = true;
    bool namespaces = true;
    bool postgres = true;
    // Several servers on one PostgreSQL inventory.
    bool shared = true;
    // The real server's web view under requests.
    bool web = true;
    // Only that part.
    bool webOnly = false;
    // The latency history's budget (90 days of 10,000 devices, the chart among 60,000).
    bool historyBudget = true;
    // Only that part.
    bool historyOnly = false;
    // The budget on SQLite (off: on PostgreSQL alone).
    bool sqliteHistory = true;
    // The Rate of the parallel pass that is compared with the physical limit.
    int rate = 1000000;
    QList<int> counts;

    // Nothing for a command line it does not understand.
    static std::optional<BenchOptions> parse(const QStringList& arguments);
    static QString usage();
};
