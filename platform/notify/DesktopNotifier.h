#pragma once

#include <QObject>
#include <QString>

// Notices on the desktop through its notification service (the freedesktop notifications
// interface on the session bus). Sending never waits: a desktop without such a service is told
// afterwards by unavailable(), so that the caller can show the notice another way.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static const QString Service; // "org.freedesktop.Notifications"
    static const QString Path;

    explicit DesktopNotifier(const QString& applicationName, QObject* parent = nullptr);

    void notify(const QString& summary, const QString& body);

signals:
    // No session bus, or nothing on it takes notifications.
    void unavailable(const QString& summary, const QString& body);

private:
    QString FApplicationName;
};
