/*
 * Keeps this server's row in the table of servers. configure fills the identity and the settings
 * digest; passEnded rewrites the row after a pass, removes rows silent for ForgetAfterDays, reads
 * the roll back and reports servers whose alert settings differ; stopped marks the row and leave
 * removes it. FListed ties these together: it is true only after a successful write, so stopped
 * and leave touch the database only when the last pass wrote the row.
 */
#include "server/ServerPresence.h"

#include "platform/db/DbConnection.h"
#include "platform/machine/UserNames.h"
#include "web/MetricsText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include <exception>

namespace
{

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what()).trimmed();
}

} // namespace

void ServerPresence::configure(
    const QString& settingsFile, const QStringList& sites, const QString& alertsDigest)
{
    FSelf.host = QSysInfo::machineHostName();
    // The key joins user, host and the absolute settings path, so two servers on one host with
    // different settings files get separate rows.
    FSelf.key = UserNames::current() + u'@' + FSelf.host + u':' + QFileInfo(settingsFile).absoluteFilePath();
    FSelf.processId = QCoreApplication::applicationPid();
    // A restart calls configure again but keeps the first start time.
    if (!FSelf.started.isValid())
        FSelf.started = QDateTime::currentDateTimeUtc();
    FSelf.sites = sites;
    FSelf.version = buildVersion();
    FSelf.alertsDigest = alertsDigest;
    // After a restart the same news is told again.
    FLastNews.clear();
}

ServerPresence::Report ServerPresence::passEnded(DbConnection& connection, const ServerFigures& figures)
{
    Report report;
    try {
        // Without the table the report stays empty and FListed keeps its value.
        if (!PingServers::exists(connection))
            return report;
        FSelf.pinging = true;
        FSelf.pass = figures.pass;
        FSelf.pass.ended = figures.pass.ended.toUTC();
        FSelf.alertRuns = figures.alertRuns;
        FSelf.status = figures.status;
        // Cleared before the write, so a write that throws leaves it false and stopped and leave
        // skip the database.
        FListed = false;
        PingServers::write(connection, FSelf);
        FListed = true;
        // The cutoff counts from this pass's end: a pass ending on the 10th removes rows silent
        // since the 3rd.
        PingServers::forgetSilentSince(connection, FSelf.pass.ended.addDays(-ForgetAfterDays));
        // The table is known to be there: read it without asking again.
        report.roll = ServerRoll(PingServers::read(connection), PingServers::shortestInterval(connection));
        report.news = onceOnly(differingAlerts(report.roll));
    } catch (const std::exception& error) {
        report.failure = errorText(error);
        // A failure that repeats is told once; a later pass with no news stores "", so the same
        // failure is told again if it comes back.
        report.news = onceOnly(QStringLiteral("Servers: this server's row cannot be written: ") + report.failure);
    }
    return report;
}

void ServerPresence::stopped(DbConnection& connection, const QString& status)
{
    try {
        if (!FListed || !connection.isOpen())
            return;
        FSelf.pinging = false;
        FSelf.status = status;
        PingServers::write(connection, FSelf);
    } catch (const std::exception&) {
        // Stopping goes on; the row is written again by the next pass.
    }
}

void ServerPresence::leave(DbConnection& connection)
{
    try {
        if (FListed && connection.isOpen())
            PingServers::remove(connection, FSelf.key);
        // Reached after a removal or a skipped one, so no later call touches the row.
        FListed = false;
    } catch (const std::exception&) {
        // The row stays and is judged silent in time, like that of a server that was killed.
    }
}

QString ServerPresence::onceOnly(const QString& news)
{
    if (news == FLastNews)
        return {};
    FLastNews = news;
    return news;
}

QString ServerPresence::differingAlerts(const ServerRoll& roll) const
{
    const QList<PingServers::Server> others
        = roll.alertsDifferingFrom(FSelf.key, QDateTime::currentDateTimeUtc());
    if (others.isEmpty())
        return {};
    QStringList names;
    for (const PingServers::Server& other : others)
        names << ServerRoll::describe(other);
    return QStringLiteral("Alerts: the [Alerts] settings of this server differ from those of %1; a device's "
                          "alerts then depend on which server pings it")
        .arg(names.join(QStringLiteral(", ")));
}
