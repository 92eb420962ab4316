#include "platform/notify/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

const QString DesktopNotifier::Service = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::Path = QStringLiteral("/org/freedesktop/Notifications");

DesktopNotifier::DesktopNotifier(const QString& applicationName, QObject* parent)
    : QObject(parent)
    , FApplicationName(applicationName)
{
}

void DesktopNotifier::notify(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit unavailable(summary, body);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    // Application, no notice to replace, no icon, the texts, no actions, no hints, the
    // desktop's own display time.
    call << FApplicationName << 0U << QString() << summary << body << QStringList() << QVariantMap() << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, summary, body](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            // Any error counts: no service, or one that failed to take the notice.
            if (done->isError())
                emit unavailable(summary, body);
        });
}
