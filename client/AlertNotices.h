#pragma once

#include "client/QuietMarks.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class DbConnection;
class DesktopNotifier;
class QSystemTrayIcon;
class QWidget;

// The client's desktop notices: after a re-read of the list, one notice naming the devices that
// went down or came up again (IsDown, the rule of the server's alerts) since the re-read before.
// The first read after a logon only learns what is there; the operator's own changes are no news.
class AlertNotices : public QObject
{
    Q_OBJECT
public:
    // In section [preferences]: 0 turns the notices off.
    static const QString PreferenceKey; // "Notifications"
    // Devices named in one group of a notice; the rest are counted.
    static constexpr int NamesShown = 5;

    // The devices that are down: key and "name (address)".
    using Members = QMap<qint64, QString>;
    struct Notice {
        QString summary;
        QString body;
        bool operator==(const Notice&) const = default;
    };
    // The notice for the change from before to now; none when nothing changed. quietNow: devices
    // down now whose news the operators asked not to hear (acknowledged, in maintenance): one that
    // leaves the members for them is not cleared.
    static std::optional<Notice> compare(
        const Members& before, const Members& now, const QSet<qint64>& quietNow = {});

    explicit AlertNotices(QWidget* window);
    ~AlertNotices() override;

    void setEnabled(bool enabled) { FEnabled = enabled; }
    // The next read after this one only learns the members (a logon, a logoff).
    void reset() { FKnown.reset(); }
    // Reads the members of the "Alert" tab and shows the notice of what changed. Throws DbError.
    void listRead(DbConnection& connection);
    // The operator changed (or deleted) these devices in this client: whether they are down now is
    // learnt without a notice. Throws DbError.
    void ownChange(DbConnection& connection, const QList<qint64>& keys);

private:
    // The devices down and not quiet; quietDown receives those down and quiet.
    Members readMembers(DbConnection& connection, QSet<qint64>* quietDown = nullptr);
    void showBalloon(const QString& summary, const QString& body);

    QWidget* FWindow;
    DesktopNotifier* FNotifier;
    QSystemTrayIcon* FBalloon = nullptr; // made when the desktop has no notification service
    std::optional<Members> FKnown;
    QuietMarks FQuiet;
    bool FEnabled = true;
};
