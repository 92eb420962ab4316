/*
 * Keeps the set of down devices seen at the last re-read of the alert list and turns any
 * difference into one desktop notice. listRead collects the members through readMembers, diffs
 * them against FKnown with compare, notifies, and stores them; the first read after reset only
 * stores. ownChange updates FKnown for the operator's own edits, so those edits raise no notice.
 * DesktopNotifier delivers the notice, and when it reports itself unavailable, showBalloon shows
 * it as a tray balloon.
 */
#include "client/AlertNotices.h"

#include "inventory/Inventory.h"
#include "inventory/Unreachable.h"
#include "inventory/LastPingState.h"
#include "platform/db/DbQuery.h"
#include "platform/notify/DesktopNotifier.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

const QString AlertNotices::PreferenceKey = QStringLiteral("Notifications");

namespace
{

// "a (1.2.3.4), b (1.2.3.5) and 3 more"
QString nameList(const QStringList& names)
{
    // With NamesShown = 5 and 7 names, five are joined and " and 2 more" is added.
    QString text = names.mid(0, AlertNotices::NamesShown).join(QStringLiteral(", "));
    if (names.size() > AlertNotices::NamesShown)
        text += QStringLiteral(" and %1 more").arg(names.size() - AlertNotices::NamesShown);
    return text;
}

// Returns, in key order, the names of members of from whose key is in neither in nor alsoIn.
QStringList missing(
    const AlertNotices::Members& from, const AlertNotices::Members& in, const QSet<qint64>& alsoIn = {})
{
    QStringList names;
    for (auto member = from.cbegin(); member != from.cend(); ++member) {
        if (!in.contains(member.key()) && !alsoIn.contains(member.key()))
            names << member.value();
    }
    return names;
}

} // namespace

std::optional<AlertNotices::Notice> AlertNotices::compare(
    const Members& before, const Members& now, const QSet<qint64>& quietNow)
{
    // entered is down now but not before; left is down before but not now, less those that only
    // went quiet.
    const QStringList entered = missing(now, before);
    // A device that went quiet is still down: no news until it has been up again.
    const QStringList left = missing(before, now, quietNow);
    if (entered.isEmpty() && left.isEmpty())
        return std::nullopt;
    QStringList parts;
    QStringList lines;
    if (!entered.isEmpty()) {
        parts << QStringLiteral("%1 new").arg(entered.size());
        lines << QStringLiteral("New: ") + nameList(entered);
    }
    if (!left.isEmpty()) {
        parts << QStringLiteral("%1 cleared").arg(left.size());
        lines << QStringLiteral("Cleared: ") + nameList(left);
    }
    // For example, 2 new and 1 cleared give the summary "Alert tab: 2 new, 1 cleared" and a body
    // of two lines.
    return Notice {QStringLiteral("Alert tab: ") + parts.join(QStringLiteral(", ")), lines.join(u'\n')};
}

AlertNotices::AlertNotices(QWidget* window)
    : QObject(window)
    , FWindow(window)
    , FNotifier(new DesktopNotifier(QStringLiteral("Vigilo"), this))
{
    // When the desktop has no notification service, the notice is shown as a tray balloon instead.
    connect(FNotifier, &DesktopNotifier::unavailable, this, &AlertNotices::showBalloon);
}

AlertNotices::~AlertNotices() = default;

AlertNotices::Members AlertNotices::readMembers(DbConnection& connection, QSet<qint64>* quietDown)
{
    // The quiet marks are re-read at every call, so a new acknowledgement or maintenance applies
    // at the next read.
    FQuiet.read(connection);
    DbQuery alert(&connection);
    alert.setStatement(Inventory::selectAlertList(QString()));
    alert.open();
    Members members;
    // A device unreachable behind its parent is no news of its own: the parent's is.
    const QHash<qint64, Unreachable::Behind> behind = Unreachable::read(connection);
    // A null column reads as 0, which IsDown receives as it stands.
    const auto dayCount = [&alert](const QString& column) {
        const QVariant value = alert.value(column);
        return value.isNull() ? 0.0 : value.toDouble();
    };
    for (; !alert.eof(); alert.next()) {
        // The tab lists the late and the never tried too; only a device that is down is news.
        if (!IsDown(dayCount(QStringLiteral("LastPing")), dayCount(QStringLiteral("PingedAt")),
                int(dayCount(QStringLiteral("PingInterval"))))
            || behind.contains(alert.value(QStringLiteral("AutoInc")).toLongLong()))
            continue;
        const qint64 key = alert.value(QStringLiteral("AutoInc")).toLongLong();
        // Quiet is decided by key and site name; such a device is reported through quietDown only
        // when the caller asks.
        if (FQuiet.quiet(key, alert.asString(QStringLiteral("SiteName")))) {
            if (quietDown)
                quietDown->insert(key);
            continue;
        }
        members.insert(key,
            QStringLiteral("%1 (%2)").arg(
                alert.asString(QStringLiteral("DeviceName")), alert.asString(QStringLiteral("IPAddress"))));
    }
    return members;
}

void AlertNotices::listRead(DbConnection& connection)
{
    if (!FEnabled)
        return;
    QSet<qint64> quietDown;
    const Members now = readMembers(connection, &quietDown);
    // Without a known set (the first read after a reset) nothing is compared; the members are only
    // learnt.
    if (FKnown) {
        if (const std::optional<Notice> notice = compare(*FKnown, now, quietDown))
            FNotifier->notify(notice->summary, notice->body);
    }
    // Stored even when no notice was shown, so the next comparison starts from this read.
    FKnown = now;
}

void AlertNotices::ownChange(DbConnection& connection, const QList<qint64>& keys)
{
    // With nothing known there is nothing to patch; the next listRead learns the members anyway.
    if (!FEnabled || !FKnown)
        return;
    const Members now = readMembers(connection);
    // Only the listed keys are updated, so changes to other devices still raise a notice at the
    // next listRead.
    for (qint64 key : keys) {
        if (now.contains(key))
            FKnown->insert(key, now.value(key));
        else
            FKnown->remove(key);
    }
}

void AlertNotices::showBalloon(const QString& summary, const QString& body)
{
    // Without a system tray the notice is dropped.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // The tray icon is made once and kept for later notices.
    if (!FBalloon) {
        FBalloon = new QSystemTrayIcon(FWindow->windowIcon(), this);
        FBalloon->setToolTip(FWindow->windowTitle());
        // A click on the balloon's icon brings the window up.
        connect(FBalloon, &QSystemTrayIcon::activated, FWindow, [window = FWindow] {
            window->showNormal();
            window->activateWindow();
        });
        FBalloon->show();
    }
    FBalloon->showMessage(summary, body, QSystemTrayIcon::Warning);
}
