/*
 * Writes a bus configuration into a temporary folder, starts dbus-daemon with it and, once the
 * daemon prints its address, exports that as DBUS_SESSION_BUS_ADDRESS; the destructor restores the
 * former value before stopping the daemon. Any failure leaves the environment unchanged and only
 * sets the reason.
 */
#include "tests/support/PrivateSessionBus.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace
{

// No service directories, so that nothing on the machine (a real notification daemon) is started
// on this bus.
const QByteArray Config = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateSessionBus::PrivateSessionBus()
    : FFormerAddress(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        FUnavailable = QStringLiteral("dbus-daemon is not installed (scripts/install-deps installs it)");
        return;
    }
    const QString configFile = FFolder.filePath(QStringLiteral("session.conf"));
    QFile config(configFile);
    if (!config.open(QIODevice::WriteOnly)) {
        FUnavailable = QStringLiteral("cannot write ") + configFile;
        return;
    }
    // %1 becomes the temporary folder, where the daemon makes its socket.
    config.write(QString::fromUtf8(Config).arg(FFolder.path()).toUtf8());
    config.close();
    // The address comes first on standard error, one line; notes of the daemon may follow it.
    if (!FDaemon.start(daemon,
            {QStringLiteral("--config-file=") + configFile, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=2")})
        || !QTest::qWaitFor(
            [&] { return FDaemon.errorContains(QStringLiteral("\n")) || !FDaemon.isRunning(); }, 10000)
        || !FDaemon.errorContains(QStringLiteral("\n"))) {
        // Reached when the daemon could not start, or quit or stayed silent for 10 s before
        // printing a full line.
        FUnavailable
            = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(FDaemon.standardError());
        return;
    }
    const QByteArray error = FDaemon.standardError();
    // The address is cut at the first newline and trimmed.
    qputenv("DBUS_SESSION_BUS_ADDRESS", error.left(error.indexOf('\n')).trimmed());
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (FFormerAddress.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", FFormerAddress);
    FDaemon.stop();
}
