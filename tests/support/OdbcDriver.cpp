/*
 * Asks odbcinst for the registered driver sections and returns the one matching "[SQLite3]" in any
 * case, without brackets and as spelled there, so "[sqlite3]" gives "sqlite3"; empty if odbcinst
 * did not finish.
 */
#include "tests/support/OdbcDriver.h"

#include "tests/support/ProcessRunner.h"

#include <QStringList>

QString sqliteOdbcDriver()
{
    const ProcessRunner::Result listed
        = ProcessRunner::run(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-d")}, 10000);
    if (!listed.finished)
        return {};
    const QString drivers = QString::fromUtf8(listed.standardOutput);
    for (QString line : drivers.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.compare(QLatin1String("[SQLite3]"), Qt::CaseInsensitive) == 0)
            return line.mid(1, line.size() - 2);
    }
    return {};
}
