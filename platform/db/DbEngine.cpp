/*
 * Maps Provider values to engines, and each engine to its Qt driver and package, using one static
 * table built on first use. dbEngineFromProvider trims the value, drops a trailing dot-and-digits
 * suffix and compares it to each listed provider without regard to case. The other lookups find
 * the engine's row in the same table.
 */
#include "platform/db/DbEngine.h"

#include "platform/db/DbError.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace
{

// Everything the layer knows of an engine, in one place.
struct EngineTraits {
    DbEngine engine;
    // The Provider values that name it; the first is its name.
    QStringList providers;
    // The Qt SQL driver and the Debian package that brings it.
    QString driver;
    QString package;
};

const std::vector<EngineTraits>& Engines()
{
    // Built once; its row order is the order in which supportedProviders lists the names.
    static const std::vector<EngineTraits> engines {
        {DbEngine::SQLite, {QStringLiteral("SQLite")}, QStringLiteral("QSQLITE"),
            QStringLiteral("libqt6sql6-sqlite")},
        {DbEngine::PostgreSQL, {QStringLiteral("PostgreSQL")}, QStringLiteral("QPSQL"),
            QStringLiteral("libqt6sql6-psql")},
        {DbEngine::ODBC, {QStringLiteral("ODBC"), QStringLiteral("MSDASQL")}, QStringLiteral("QODBC"),
            QStringLiteral("libqt6sql6-odbc")},
    };
    return engines;
}

const EngineTraits& traitsOf(DbEngine engine)
{
    const auto& engines = Engines();
    // The result is dereferenced unchecked; each of the three DbEngine values has a row in the
    // table.
    return *std::find_if(engines.begin(), engines.end(),
        [engine](const EngineTraits& traits) { return traits.engine == engine; });
}

} // namespace

QStringList supportedProviders()
{
    QStringList providers;
    for (const EngineTraits& traits : Engines())
        providers += traits.providers;
    return providers;
}

DbEngine dbEngineFromProvider(const QString& provider)
{
    // Example: "MSDASQL.1" becomes "MSDASQL" and then ODBC; " sqlite " becomes SQLite.
    static const QRegularExpression versionSuffix(QStringLiteral("\\.\\d+$"));
    QString name = provider.trimmed();
    name.remove(versionSuffix);
    for (const EngineTraits& traits : Engines()) {
        if (traits.providers.contains(name, Qt::CaseInsensitive))
            return traits.engine;
    }
    const QString supported = supportedProviders().join(QLatin1String(", "));
    // A blank Provider gets its own message instead of an unknown-provider message.
    if (provider.trimmed().isEmpty())
        throw DbError(QStringLiteral("The connection string names no Provider; supported providers: %1")
                          .arg(supported));
    throw DbError(QStringLiteral("Unknown database provider \"%1\"; supported providers: %2")
                      .arg(provider.trimmed(), supported));
}

QString dbEngineName(DbEngine engine)
{
    // The first listed provider is the name, so ODBC reports "ODBC" and not "MSDASQL".
    return traitsOf(engine).providers.first();
}

QString dbEngineDriver(DbEngine engine)
{
    return traitsOf(engine).driver;
}

QString dbEngineDriverPackage(DbEngine engine)
{
    return traitsOf(engine).package;
}
