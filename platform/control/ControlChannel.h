#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;
struct ControlRecord;

// The ping server's control endpoint, which stands for its hidden main window: a local socket
// named "Pulsar Service" in the user's runtime folder, reachable by the owning user only. A
// client "posts" a message by connecting, writing one ControlRecord and closing; no answer is
// sent. The one record that is answered is the status query (message 0): the server writes one
// line, "running" or "stopped", and closes. A status query may carry a command (its first
// parameter) and a deadline (its second): the server answers and obeys only when it reads the
// record in time, so that a command given up by a client never runs later.
//
// While a server lives it holds the instance lock, "Pulsar Service.lock" beside the socket: a
// server that is alive but does not answer (stopped by a signal, stuck in a call) still holds
// it, so no second server starts beside it, and a socket file nobody holds the lock for is stale.
class ControlChannel : public QObject
{
    Q_OBJECT
public:
    // The messages the server obeys; any other number is ignored. The parameters are not
    // looked at.
    static constexpr int ServerRestart = 1324;
    static constexpr int ServerStop = 1325;
    static constexpr int Close = 16;
    // Answered with the server's state instead of being obeyed.
    static constexpr int StatusQuery = 0;
    static inline const QByteArray RunningAnswer = QByteArrayLiteral("running");
    static inline const QByteArray StoppedAnswer = QByteArrayLiteral("stopped");

    // How long a command waits for the server's receipt, connection included.
    static constexpr int CommandTimeoutMs = 2000;
    enum class CommandResult { Done, NotRunning, NotResponding };

    // A client that has not sent its whole record by then is dropped.
    static constexpr int ClientTimeoutMs = 2000;
    // Connections served at once; a further one takes the place of the oldest, so that clients
    // that say nothing cannot keep a record out.
    static constexpr int MaxClients = 16;

    enum class ListenResult { Listening, AlreadyRunning, Failed };

    explicit ControlChannel(QObject* parent = nullptr);
    ~ControlChannel() override;

    // Full path of the socket: "$XDG_RUNTIME_DIR/Pulsar Service"; without a usable runtime
    // folder, "/run/user/<uid>" when the system made one, else a folder of the user's own in the
    // temp folder ("pulsar-<uid>", or "pulsar-<uid>-XXXXXX" when somebody else took that name),
    // which only a server makes and which goes with it; "" when there is none.
    static QString serverName();
    // Process id of the live server that holds the instance lock; 0 when no server lives.
    // Never waits.
    static qint64 serverProcess();
    // True when a server accepts connections on the socket (waits at most about a second).
    static bool serverRunning();
    // Sends one record to the running server; false when none accepted it. Waits at most about
    // a second for the connection and for the write.
    static bool post(int message, qint64 wParam = 0, qint64 lParam = 0);
    // Hands a command (ServerRestart, ServerStop, Close) to the running server and waits for its
    // receipt, at most about CommandTimeoutMs. NotResponding: a server lives but gave no receipt
    // in time; it drops the command unread when it goes on.
    static CommandResult command(int message);

    // Takes the instance lock and the socket unless a live server holds them; a stale socket is
    // replaced.
    ListenResult listen();
    bool isListening() const { return FServer.isListening(); }
    QString errorString() const { return FError; }
    // The process id of the server that holds the lock, after AlreadyRunning.
    qint64 otherProcess() const { return FOtherProcess; }
    // Whether status queries are answered "running" (the cycle pings) or "stopped".
    void setPinging(bool pinging) { FPinging = pinging; }
    // Stops listening; the socket file and the lock file go only while they are still this
    // server's own, and so does a private folder in the temp folder once it is empty.
    void close();

signals:
    // A well-formed record with a known message arrived.
    void messageReceived(int message);

private:
    void acceptConnections();
    void readRecord(QLocalSocket* socket);
    void answerStatus(QLocalSocket* socket);
    void obeyCommand(QLocalSocket* socket, const ControlRecord& record);
    void dropClient(QLocalSocket* socket);
    // Leaves errno set when the lock file could not be opened.
    bool takeInstanceLock(const QString& name);
    bool listenAt(const QString& name);
    void releaseSocketFile();
    void releaseLockFile();
    void rememberPrivateFolder(const QString& folder);
    void removePrivateFolder();
    static bool isKnownMessage(int message);

    QLocalServer FServer;
    QList<QLocalSocket*> FClients;
    QString FError;
    qint64 FOtherProcess = 0;
    bool FPinging = false;
    int FLockFd = -1;
    QString FLockPath;
    // The folder of the temp folder this server put its files in; "" for a runtime folder.
    QString FPrivateFolder;
    quint64 FFolderDevice = 0;
    quint64 FFolderInode = 0;
    // The socket file this server made, to tell it from one somebody put there later.
    QString FSocketPath;
    quint64 FSocketDevice = 0;
    quint64 FSocketInode = 0;
};
