#include "platform/control/ControlChannel.h"

#include "platform/control/ControlRecord.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace
{

const QString SocketName = QStringLiteral("Pulsar Service");
const QString LockSuffix = QStringLiteral(".lock");
constexpr int ConnectTimeoutMs = 1000;
constexpr int WriteTimeoutMs = 1000;
constexpr int ListenBacklog = 50;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder of this user's that no other user can enter. A folder of ours with loose rights is
// tightened; one owned by somebody else (or a link) is not ours, whatever its name says.
bool isPrivateFolderOfMine(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {
    };
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

QString privateTempPrefix()
{
    return QStringLiteral("pulsar-") + QString::number(getuid());
}

// The temp folder is shared by every user, so anybody could make "pulsar-<uid>" first: then the
// first private folder of ours named "pulsar-<uid>-XXXXXX" is used, made when there is none.
// Server and client pick the same one, the first by name. Only a server makes one: a client
// looking for a server that is not there leaves nothing behind ("" when there is none).
QString privateTempFolder(bool make)
{
    const QString prefix = privateTempPrefix();
    const QString folder = QDir(QDir::tempPath()).filePath(prefix);
    if (make)
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    if (isPrivateFolderOfMine(folder))
        return folder;
    const QDir temp(QDir::tempPath());
    const QStringList others = temp.entryList({prefix + QStringLiteral("-??????")},
        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : others) {
        if (isPrivateFolderOfMine(temp.filePath(name)))
            return temp.filePath(name);
    }
    if (!make)
        return {};
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

QString runtimeFolder(bool make)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime;
    // The folder the system makes for each user at logon, when there is one.
    const QString system = QStringLiteral("/run/user/") + QString::number(getuid());
    if (isPrivateFolderOfMine(system))
        return system;
    return privateTempFolder(make);
}

QString socketIn(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir(folder).filePath(SocketName);
}

// A folder of the temp folder that this server made for itself, as opposed to a runtime folder
// of the system's that only holds its files.
bool isPrivateTempFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return info.absolutePath() == QFileInfo(QDir::tempPath()).absoluteFilePath()
        && info.fileName().startsWith(privateTempPrefix());
}

// The lock region: the whole file. Open file description locks belong to the descriptor, not to
// the process, so no other open and close of the file can drop them.
struct flock wholeFile(short type)
{
    struct flock region {
    };
    region.l_type = type;
    region.l_whence = SEEK_SET;
    return region;
}

qint64 processIn(int fd)
{
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return -1;
    bool ok = false;
    const qint64 pid = QByteArray(text, int(got)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : -1;
}

// Milliseconds of the machine's boot clock, the same in every process and never set back: the
// time of a command's deadline.
qint64 bootClockMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool sameFile(const QString& path, quint64 device, quint64 inode)
{
    struct stat info {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && quint64(info.st_dev) == device
        && quint64(info.st_ino) == inode;
}

// Whether the path still names the file open at fd: an ending server removes its lock file.
bool namesOpenFile(const QString& path, int fd)
{
    struct stat open {
    };
    return ::fstat(fd, &open) == 0 && sameFile(path, quint64(open.st_dev), quint64(open.st_ino));
}

} // namespace

ControlChannel::ControlChannel(QObject* parent)
    : QObject(parent)
{
    FServer.setMaxPendingConnections(MaxClients);
    connect(&FServer, &QLocalServer::newConnection, this, &ControlChannel::acceptConnections);
}

ControlChannel::~ControlChannel()
{
    close();
}

QString ControlChannel::serverName()
{
    return socketIn(runtimeFolder(false));
}

qint64 ControlChannel::serverProcess()
{
    const QString name = serverName();
    if (name.isEmpty())
        return 0;
    const int fd
        = ::open(QFile::encodeName(name + LockSuffix).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    struct flock region = wholeFile(F_WRLCK);
    qint64 pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &region) == 0 && region.l_type != F_UNLCK)
        pid = processIn(fd);
    ::close(fd);
    return pid;
}

bool ControlChannel::serverRunning()
{
    const QString name = serverName();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    const bool connected = socket.waitForConnected(ConnectTimeoutMs);
    socket.abort();
    return connected;
}

bool ControlChannel::post(int message, qint64 wParam, qint64 lParam)
{
    const QString name = serverName();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    const QByteArray record = ControlRecord {message, wParam, lParam}.toBytes();
    bool written = socket.write(record) == record.size();
    while (written && socket.bytesToWrite() > 0)
        written = socket.waitForBytesWritten(WriteTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

ControlChannel::CommandResult ControlChannel::command(int message)
{
    const QString name = serverName();
    if (name.isEmpty() || serverProcess() == 0)
        return CommandResult::NotRunning;
    // The server obeys only until the deadline; this side waits a little longer for the receipt,
    // so that a command it gives up on is one the server drops.
    const qint64 deadline = bootClockMs() + CommandTimeoutMs;
    QDeadlineTimer wait(CommandTimeoutMs + 250);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(qMax<qint64>(0, wait.remainingTime()))))
        return serverProcess() == 0 ? CommandResult::NotRunning : CommandResult::NotResponding;
    socket.write(ControlRecord {StatusQuery, message, deadline}.toBytes());
    QByteArray answer;
    while (!answer.contains('\n') && !wait.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(wait.remainingTime())))
            break;
        answer += socket.readAll();
    }
    socket.abort();
    return answer.contains('\n') ? CommandResult::Done : CommandResult::NotResponding;
}

ControlChannel::ListenResult ControlChannel::listen()
{
    FError.clear();
    FOtherProcess = 0;
    // A server that ends removes its private folder: one ending just now may take the folder
    // from under this start, which then looks again.
    constexpr int Attempts = 3;
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        const QString name = socketIn(runtimeFolder(true));
        if (name.isEmpty()) {
            FError = tr("No private folder for the control socket in %1").arg(QDir::tempPath());
            return ListenResult::Failed;
        }
        // The lock is held as long as the server lives: whoever has it owns the socket, so a socket
        // file found without a lock holder is stale and may be replaced.
        if (!takeInstanceLock(name)) {
            if (errno == ENOENT && FOtherProcess == 0 && attempt < Attempts) {
                FError.clear();
                continue;
            }
            return FOtherProcess != 0 ? ListenResult::AlreadyRunning : ListenResult::Failed;
        }
        if (!listenAt(name)) {
            releaseLockFile();
            return ListenResult::Failed;
        }
        rememberPrivateFolder(QFileInfo(name).absolutePath());
        return ListenResult::Listening;
    }
    return ListenResult::Failed;
}

void ControlChannel::rememberPrivateFolder(const QString& folder)
{
    struct stat info {
    };
    if (!isPrivateTempFolder(folder) || ::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return;
    FPrivateFolder = folder;
    FFolderDevice = quint64(info.st_dev);
    FFolderInode = quint64(info.st_ino);
}

void ControlChannel::releaseLockFile()
{
    if (FLockFd < 0)
        return;
    // Removed while still locked and still the file at its path, so that no other server can
    // hold a lock on a file nobody finds any more.
    if (namesOpenFile(FLockPath, FLockFd))
        ::unlink(QFile::encodeName(FLockPath).constData());
    ::close(FLockFd);
    FLockFd = -1;
}

void ControlChannel::removePrivateFolder()
{
    // Only an empty folder goes, and only the one this server found or made: a socket of another
    // server, or a folder that took its place, stays.
    if (!FPrivateFolder.isEmpty() && sameFile(FPrivateFolder, FFolderDevice, FFolderInode))
        ::rmdir(QFile::encodeName(FPrivateFolder).constData());
    FPrivateFolder.clear();
}

bool ControlChannel::takeInstanceLock(const QString& name)
{
    const QString lockPath = name + LockSuffix;
    const QByteArray path = QFile::encodeName(lockPath);
    int fd = -1;
    // A server that ends removes the lock file after it was opened here: then the lock taken is
    // on a file nobody else will find, and the file at the path is opened again.
    for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            const int error = errno;
            FError = tr("Cannot open %1: %2").arg(lockPath, systemError());
            errno = error;
            return false;
        }
        struct flock region = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &region) != 0) {
            const int error = errno;
            if (error == EAGAIN || error == EACCES)
                FOtherProcess = processIn(fd);
            else
                FError = tr("Cannot lock %1: %2").arg(lockPath, systemError());
            ::close(fd);
            errno = error;
            return false;
        }
        if (!namesOpenFile(lockPath, fd)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        FError = tr("Cannot lock %1: it is replaced again and again").arg(lockPath);
        errno = EAGAIN;
        return false;
    }
    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
        FError = tr("Cannot write %1: %2").arg(lockPath, systemError());
        ::close(fd);
        return false;
    }
    FLockFd = fd;
    FLockPath = lockPath;
    return true;
}

bool ControlChannel::listenAt(const QString& name)
{
    // The socket is made under a name of this process's own and then moved over the path in one
    // step, so that the path never lacks a socket and this server knows which file is its own.
    const QString fresh
        = QFileInfo(name).absolutePath() + QStringLiteral("/.pulsar-") + QString::number(::getpid());
    const QByteArray freshPath = QFile::encodeName(fresh);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(QFile::encodeName(name).size()) >= sizeof address.sun_path
        || size_t(freshPath.size()) >= sizeof address.sun_path) {
        FError = tr("Cannot listen on %1: %2").arg(name, tr("the path is too long for a socket"));
        return false;
    }
    std::memcpy(address.sun_path, freshPath.constData(), size_t(freshPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(freshPath.constData());
    struct stat info {
    };
    const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::chmod(freshPath.constData(), 0600) == 0 && ::listen(fd, ListenBacklog) == 0
        && ::rename(freshPath.constData(), QFile::encodeName(name).constData()) == 0
        && ::lstat(QFile::encodeName(name).constData(), &info) == 0;
    if (!made) {
        FError = tr("Cannot listen on %1: %2").arg(name, systemError());
        ::unlink(freshPath.constData());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    FSocketPath = name;
    FSocketDevice = quint64(info.st_dev);
    FSocketInode = quint64(info.st_ino);
    if (!FServer.listen(fd)) {
        FError = tr("Cannot listen on %1: %2").arg(name, FServer.errorString());
        releaseSocketFile();
        ::close(fd);
        return false;
    }
    return true;
}

void ControlChannel::releaseSocketFile()
{
    // Only while the file at the path is still the socket this server made: a file that took
    // its place belongs to somebody else.
    if (!FSocketPath.isEmpty() && sameFile(FSocketPath, FSocketDevice, FSocketInode))
        ::unlink(QFile::encodeName(FSocketPath).constData());
    FSocketPath.clear();
}

void ControlChannel::close()
{
    for (QLocalSocket* socket : std::as_const(FClients)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    FClients.clear();
    releaseSocketFile();
    FServer.close();
    releaseLockFile();
    removePrivateFolder();
}

bool ControlChannel::isKnownMessage(int message)
{
    return message == ServerRestart || message == ServerStop || message == Close;
}

void ControlChannel::acceptConnections()
{
    while (QLocalSocket* socket = FServer.nextPendingConnection()) {
        if (FClients.size() >= MaxClients)
            dropClient(FClients.first());
        FClients.append(socket);
        socket->setReadBufferSize(ControlRecord::MaxLength);
        // A client that connects and says nothing must not hold a place for ever.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, socket] { dropClient(socket); });
        timer->start(ClientTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRecord(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropClient(socket); });
        if (socket->bytesAvailable() > 0)
            readRecord(socket);
    }
}

void ControlChannel::readRecord(QLocalSocket* socket)
{
    if (!FClients.contains(socket))
        return;
    // The record is read only once its newline is there; until then it waits in the socket's
    // buffer, which holds at most one record's length.
    const qint64 available = socket->bytesAvailable();
    const QByteArray pending = socket->peek(qMin<qint64>(available, ControlRecord::MaxLength));
    const int end = pending.indexOf('\n');
    if (end < 0) {
        if (pending.size() >= ControlRecord::MaxLength)
            dropClient(socket);
        return;
    }
    const auto record = ControlRecord::parse(pending.left(end));
    if (record && record->message == StatusQuery && record->wParam != 0) {
        obeyCommand(socket, *record);
        return;
    }
    if (record && record->message == StatusQuery) {
        answerStatus(socket);
        return;
    }
    dropClient(socket);
    if (record && isKnownMessage(record->message))
        emit messageReceived(record->message);
}

void ControlChannel::obeyCommand(QLocalSocket* socket, const ControlRecord& record)
{
    // Read too late (this server was stopped or stuck meanwhile): its client has told the
    // operator that nobody answered, so the command is dropped, not carried out now.
    const int message = int(record.wParam);
    if (record.wParam != message || !isKnownMessage(message) || bootClockMs() > record.lParam) {
        dropClient(socket);
        return;
    }
    answerStatus(socket);
    emit messageReceived(message);
}

void ControlChannel::answerStatus(QLocalSocket* socket)
{
    FClients.removeOne(socket);
    socket->disconnect(this);
    socket->write((FPinging ? RunningAnswer : StoppedAnswer) + '\n');
    // Out at once: a Close that follows ends the event loop that would write it later.
    socket->flush();
    socket->disconnectFromServer();
    if (socket->state() == QLocalSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A client that never reads its answer is not kept for ever either.
    QTimer::singleShot(ClientTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void ControlChannel::dropClient(QLocalSocket* socket)
{
    if (!FClients.removeOne(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
