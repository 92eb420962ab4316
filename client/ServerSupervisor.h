#pragma once

#include "inventory/ServerRoll.h"

#include <QColor>
#include <QObject>
#include <QString>

class DbConnection;
class QWidget;
class ServerProbe;

// The client's supervision of the ping server beside it: whether it is offered at all, how the
// indicator reads what the last look at the server found, the Server menu's commands (restart,
// stop, close, with the offer to end a server that does not respond) and the server's autostart
// entry. Its questions and errors go to message boxes over the given window.
class ServerSupervisor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerSupervisor)

public:
    struct Look {
        QColor colour;
        QString caption;
        QString tip;
    };
    struct AutoStartItems {
        bool autoStart = false;
        bool stopAutoStart = false;
    };

    // programFolder: where the server program is looked for.
    ServerSupervisor(const QString& programFolder, QWidget* window);

    QString program() const;
    // Decided once: the menu and the indicator belong to a client beside its server.
    bool offered() const { return FOffered; }

    // Looks at the server again (never waiting for it) and tells the look at once; the answer of
    // a living server comes back through the event loop and is told then. Nothing when the
    // server is not offered.
    void ShowServerState();
    // Reads the inventory's servers again (never throws: a failure is told in the tip).
    void readRoll(DbConnection& connection);
    const ServerRoll& roll() const { return FRoll; }
    // Whether the indicator has anything to show: a server beside the client, or servers listed
    // on the inventory.
    bool shown() const { return FOffered || !FRoll.isEmpty(); }
    // The indicator for what the last looks found: the server beside the client first, then the
    // inventory's servers (how many, which are silent, whether their alerts differ).
    Look look() const;

    void restart();
    void stop();
    void close();

    // Which autostart items the Server menu enables.
    static AutoStartItems autoStartItems();
    void autoStart() const;
    static void stopAutoStart();

signals:
    void lookChanged();

private:
    Look localLook() const;
    Look withRoll(Look local) const;

    // Hands a command to the running server; one that does not respond is offered to be ended.
    // False when no server runs any more (none did, or the operator ended it).
    bool sendCommand(int message);

    QString FProgramFolder;
    QWidget* FWindow;
    bool FOffered;
    // Made at the first look at the server.
    ServerProbe* FProbe = nullptr;
    ServerRoll FRoll;
    QString FRollError;
};
