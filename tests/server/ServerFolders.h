#pragma once

#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// Folders for a server program of the test's own: "app" for the program and its settings, "run"
// (owner only) for its XDG_RUNTIME_DIR, so that its control socket is the test's own, and "xdg"
// for its XDG_CONFIG_DIRS, so that no autostart entry of the machine is seen.
struct ServerFolders {
    // Creates the three folders; false when one cannot be made.
    bool make()
    {
        if (!root.isValid())
            return false;
        const QDir top(root.path());
        for (const char* name : {"app", "run", "xdg"}) {
            if (!top.mkdir(QString::fromLatin1(name)))
                return false;
        }
        app = top.filePath(QStringLiteral("app"));
        run = top.filePath(QStringLiteral("run"));
        xdg = top.filePath(QStringLiteral("xdg"));
        return QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString program() const { return QDir(app).filePath(QStringLiteral("pulsar")); }
    // Copies the built server into "app".
    bool installProgram() const
    {
        return QFile::copy(TestPaths::program(QStringLiteral("pulsar")), program());
    }

    QTemporaryDir root;
    QString app;
    QString run;
    QString xdg;
};

// Connections to a server's socket that it does not accept, until its queue is full (at most
// limit): what a stopped server's queue looks like after a while of looks from clients.
struct FullQueue {
    explicit FullQueue(const QString& path, int limit = 1000)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(
            address.sun_path, name.constData(), std::min(size_t(name.size()), sizeof address.sun_path - 1));
        while (int(fds.size()) < limit) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                full = true;
                break;
            }
            fds.push_back(fd);
        }
    }
    ~FullQueue()
    {
        for (int fd : fds)
            ::close(fd);
    }
    FullQueue(const FullQueue&) = delete;
    FullQueue& operator=(const FullQueue&) = delete;

    std::vector<int> fds;
    bool full = false;
};
