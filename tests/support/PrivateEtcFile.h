#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A file of /etc (resolv.conf, hosts) replaced for the calling thread and the threads it starts:
// the content is bind-mounted over it in a mount namespace of the thread's own, so the host's file
// is never touched. Throws std::runtime_error when it cannot be set up.
class PrivateEtcFile
{
public:
    PrivateEtcFile(const QString& path, const QByteArray& content);
    PrivateEtcFile(const PrivateEtcFile&) = delete;
    PrivateEtcFile& operator=(const PrivateEtcFile&) = delete;

private:
    QTemporaryDir FFolder;
};
