/*
 * Turns pulsar-bench's arguments into a BenchOptions. It rejects the whole command line at the
 * first argument it does not recognise or whose value is out of range, and it gives a usage text
 * that states the same limits.
 */
#include "bench/pulsar/BenchOptions.h"

#include "bench/pulsar/BenchDevices.h"
#include "settings/PulsarSettings.h"

namespace
{

// The flags that turn a part off.
bool* flagOf(BenchOptions& options, const QString& argument)
{
    // Each --no- flag maps to a field that defaults to true. nullptr means the argument is no such
    // flag, and parse then tries the other forms.
    if (argument == QStringLiteral("--no-fping"))
        return &options.fping;
    if (argument == QStringLiteral("--no-server"))
        return &options.server;
    if (argument == QStringLiteral("--no-namespace"))
        return &options.namespaces;
    if (argument == QStringLiteral("--no-postgres"))
        return &options.postgres;
    if (argument == QStringLiteral("--no-shared"))
        return &options.shared;
    if (argument == QStringLiteral("--no-web"))
        return &options.web;
    if (argument == QStringLiteral("--no-history-budget"))
        return &options.historyBudget;
    if (argument == QStringLiteral("--no-sqlite-history"))
        return &options.sqliteHistory;
    return nullptr;
}

} // namespace

std::optional<BenchOptions> BenchOptions::parse(const QStringList& arguments)
{
    BenchOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        bool ok = false;
        // A flag given twice is simply cleared again.
        if (bool* flag = flagOf(options, argument)) {
            *flag = false;
        } else if (argument == QStringLiteral("--web-only")) {
            options.webOnly = true;
        } else if (argument == QStringLiteral("--history-only")) {
            options.historyOnly = true;
        } else if (argument == QStringLiteral("--rate") && i + 1 < arguments.size()) {
            // A --rate given as the last argument has no value, so it falls through to the count
            // test, fails toInt and rejects the line.
            options.rate = arguments[++i].toInt(&ok);
            if (!ok || options.rate < 1 || options.rate > PulsarSettings::MostRate)
                return std::nullopt;
        } else if (const int count = argument.toInt(&ok);
                   ok && count > 0 && count <= BenchDevices::MaxDevices) {
            // Any other argument must be a whole count from 1 to MaxDevices. Duplicates are kept,
            // so the same N can run twice.
            options.counts << count;
        } else {
            return std::nullopt;
        }
    }
    // Counts stay in command-line order, and the defaults are used only when none was given.
    if (options.counts.isEmpty())
        options.counts = {100, 1000, 10000};
    return options;
}

QString BenchOptions::usage()
{
    // The limits come from the same constants parse checks, so the text always matches them.
    return QStringLiteral(
        "usage: pulsar-bench [--no-fping] [--no-server] [--no-namespace] [--no-postgres] "
        "[--no-shared] [--no-web | --web-only] [--no-history-budget | --history-only] [--no-sqlite-history] "
        "[--rate R (1..%1, default 1000000)] [N (1..%2) ...]\n")
        .arg(PulsarSettings::MostRate)
        .arg(BenchDevices::MaxDevices);
}
