/*
 * Keeps a snapshot of the standing acknowledgements and maintenance windows, taken by read
 * together with the time of reading. Every later question is answered against that stored time,
 * not the current clock. The marks and the quiet test therefore stay consistent with the list they
 * were read with until the next read.
 */
#include "client/QuietMarks.h"

#include "platform/machine/Clock.h"

void QuietMarks::read(DbConnection& connection)
{
    FReadAt = Clock::now().toUTC();
    // Each table is checked before it is read; a missing table gives an empty map or an empty
    // cover, so an inventory without it shows no marks instead of failing.
    FAcks = Acknowledgements::exists(connection) ? Acknowledgements::standing(connection)
                                                 : QMap<qint64, Acknowledgements::Ack>();
    FWindows = MaintenanceWindows::exists(connection)
        ? MaintenanceWindows::Cover(MaintenanceWindows::read(connection))
        : MaintenanceWindows::Cover();
}

void QuietMarks::clear()
{
    FAcks.clear();
    FWindows = {};
}

QDateTime QuietMarks::maintenanceUntil(qint64 device, const QString& site) const
{
    return FWindows.until(device, site, FReadAt);
}

// Three forms, by distance from now: the same local day gives "14:30"; fewer than six days ahead
// gives "Tue 06:00"; anything later gives "dd.MM.yy hh:mm". The endless cover reads "further
// notice" before any of these.
QString QuietMarks::untilText(const QDateTime& until, const QDateTime& now)
{
    if (until == endlessCover())
        return QStringLiteral("further notice");
    const QDateTime local = until.toLocalTime();
    if (local.date() == now.toLocalTime().date())
        return local.toString(QStringLiteral("hh:mm"));
    if (now.daysTo(until) < 6)
        return local.toString(QStringLiteral("ddd hh:mm"));
    return local.toString(QStringLiteral("dd.MM.yy hh:mm"));
}

QString QuietMarks::mark(qint64 device, const QString& site) const
{
    QStringList parts;
    const QDateTime until = maintenanceUntil(device, site);
    if (until.isValid())
        parts << QStringLiteral("maintenance until ") + untilText(until, FReadAt);
    // The maintenance part comes first and the parts are joined by "; ", as in "maintenance until
    // 18:00; acknowledged by ops: on it"; an empty comment leaves out the colon.
    const auto ack = FAcks.constFind(device);
    if (ack != FAcks.cend())
        parts << QStringLiteral("acknowledged by %1%2")
                     .arg(ack->by, ack->comment.isEmpty() ? QString() : QStringLiteral(": ") + ack->comment);
    return parts.join(QStringLiteral("; "));
}

bool QuietMarks::quiet(qint64 device, const QString& site) const
{
    return acknowledged(device) || maintenanceUntil(device, site).isValid();
}
