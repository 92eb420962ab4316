#pragma once

#include <QMap>
#include <QObject>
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
    // The notice for the change from before to now; none when nothing changed.
    static std::optional<Notice> compare(const Members& before, const Members& now);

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
    static Members readMembers(DbConnection& connection);
    void showBalloon(const QString& summary, const QString& body);

    QWidget* FWindow;
    DesktopNotifier* FNotifier;
    QSystemTrayIcon* FBalloon = nullptr; // made when the desktop has no notification service
    std::optional<Members> FKnown;
    bool FEnabled = true;
};
