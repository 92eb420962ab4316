/*
 * Filters a pass's alert changes against maintenance windows and adds acknowledgement alerts, both
 * read from the inventory. sift() first checks which tables exist and reports any missing one
 * through tellOnce. It then drops changes made during a window, lets a still-down device through
 * at its first attempt after its window ends, clears answered acknowledgements, and turns each
 * untold acknowledgement it manages to claim into an Ack change. On any exception it reports once
 * and returns the changes as given.
 */
#include "server/QuietAlerts.h"

#include "inventory/Acknowledgements.h"
#include "inventory/DayCount.h"
#include "inventory/MaintenanceWindows.h"
#include "platform/db/DbConnection.h"
#include "platform/machine/Clock.h"

#include <QSet>

namespace
{

QDateTime instant(double dayCount)
{
    return fromDayCount(dayCount);
}

} // namespace

QuietAlerts::QuietAlerts(std::function<void(const QString& text)> writeDetail)
    : FWriteDetail(std::move(writeDetail))
{
}

void QuietAlerts::tellOnce(const QString& text)
{
    // Identical text is told only once in a row; an empty text tells nothing but resets this, so a
    // message that returns after a clean pass is told again.
    if (text == FLastTold)
        return;
    FLastTold = text;
    if (!text.isEmpty())
        FWriteDetail(text);
}

QList<AlertChange> QuietAlerts::sift(DbConnection& connection, const QList<AlertChange>& changes,
    const QList<AlertChange>& stillDown, bool tellAcks)
{
    try {
        const bool hasWindows = MaintenanceWindows::exists(connection);
        const bool hasAcks = Acknowledgements::exists(connection);
        QStringList missing;
        if (!hasAcks)
            missing << QStringLiteral("PingAcks");
        if (!hasWindows)
            missing << QStringLiteral("PingWindows");
        // When both tables exist this is the empty text, which clears the last message.
        tellOnce(missing.isEmpty()
                ? QString()
                : QStringLiteral("Alerts: the inventory has no table %1, so %2; \"vigilo-admin "
                                 "upgrade\" adds it")
                      .arg(missing.join(QStringLiteral(" or ")),
                          hasAcks          ? QStringLiteral("no device is in maintenance")
                              : hasWindows ? QStringLiteral("no acknowledgement is told")
                                           : QStringLiteral("no device is in maintenance "
                                                            "and no acknowledgement is told")));
        QList<AlertChange> sifted;
        // Without a command nothing is told: the windows need not be read.
        if (hasWindows && tellAcks) {
            const QDateTime now = Clock::now().toUTC();
            // Past windows are pruned at most once an hour, or at once when the clock went back
            // before the last prune; the cutoff is a week before now.
            if (!FLastForget.isValid() || FLastForget.secsTo(now) >= 3600 || now < FLastForget) {
                FLastForget = now;
                MaintenanceWindows::forgetPast(connection, now.addDays(-7));
            }
            const MaintenanceWindows::Cover cover(MaintenanceWindows::read(connection));
            QHash<qint64, QString> sites;
            // Sites are looked up only when some window covers a site, for the keys of both lists
            // at once.
            if (cover.hasSiteWindows()) {
                QList<qint64> keys;
                for (const AlertChange& change : changes + stillDown)
                    keys << change.key;
                sites = MaintenanceWindows::sitesOf(connection, keys);
            }
            const auto inWindow = [&](const AlertChange& change, double dayCount) {
                // A time of zero or less is never inside a window.
                return dayCount > 0
                    && cover.until(change.key, sites.value(change.key), instant(dayCount)).isValid();
            };
            // A change during a window is no alert; a device down across the end of its window
            // alerts at its first attempt after it, judged from its stored previous attempt like
            // every other change, so one server alerts once.
            for (const AlertChange& change : changes)
                if (!inWindow(change, change.time))
                    sifted << change;
            // A still-down device passes only when its previous attempt fell in a window and this
            // one does not: the window ended between them.
            for (const AlertChange& change : stillDown)
                if (inWindow(change, change.previousAttempt) && !inWindow(change, change.time))
                    sifted << change;
        } else {
            // Without windows, or when nothing is to be told, the changes pass as they are and
            // stillDown adds nothing.
            sifted = changes;
        }
        if (hasAcks) {
            // Answered acknowledgements are cleared even when acknowledgements are not told.
            Acknowledgements::clearAnswered(connection);
            if (tellAcks) {
                const double now = nowDayCount();
                for (const Acknowledgements::Untold& untold : Acknowledgements::untold(connection, FSites)) {
                    // An acknowledgement whose claim fails is skipped, so it is not told from
                    // here.
                    if (!Acknowledgements::claimTold(connection, untold.ack))
                        continue;
                    AlertChange change;
                    change.event = AlertChange::Event::Ack;
                    change.key = untold.ack.device;
                    change.address = untold.address;
                    change.device = untold.deviceName;
                    change.site = untold.site;
                    change.role = untold.role;
                    change.lastAnswer = untold.lastAnswer;
                    // The alert carries the time it is told, not the time of the acknowledgement.
                    change.time = now;
                    change.by = untold.ack.by;
                    change.comment = untold.ack.comment;
                    sifted << change;
                }
            }
        }
        return sifted;
    } catch (const std::exception& error) {
        tellOnce(QStringLiteral("Alerts: the maintenance windows and acknowledgements could not be read: ")
            + QString::fromUtf8(error.what()).trimmed());
        // The unfiltered changes are returned; still-down devices and acknowledgements add nothing
        // on this path.
        return changes;
    }
}
