// Pulsar, the ping server: no window, an icon in the notification area, a control socket, and
// a pass over the inventory every fifteen seconds.
#include "server/DriverNoise.h"
#include "server/PulsarIcon.h"
#include "server/StatusCommand.h"
#include "server/TMainForm.h"
#include "server/TMainFormTray.h"
#include "server/TPulsarApplication.h"
#include "server/UnixSignalWatcher.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstring>

namespace
{

// The toolkit's own messages keep to the log's format: one dated line each. The tray's look for a
// platform signal that offscreen and most desktops lack says nothing worth a line, nor does the
// driver about statements of a connection already lost.
void writeToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || DriverNoise::muted(message))
        return;
    if (qstrcmp(context.category, "qt.core.qobject.connect") == 0
        && message.contains(QLatin1String("systemTrayWindowChanged")))
        return;
    TMainForm::writeStatusLine(QStringLiteral("Qt: ") + message);
}

} // namespace

int main(int argc, char** argv)
{
    // A question to the running server, for scripts and terminals: no second server, no display.
    if (argc == 2 && std::strcmp(argv[1], "--status") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        return printServerStatus(out);
    }

    // A server machine has no display: run on the offscreen platform instead of failing.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Statuses go to standard error; when the reader of a log pipe goes away, a failed write is
    // no reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    qInstallMessageHandler(writeToolkitMessage);

    TPulsarApplication app(argc, argv);
    TPulsarApplication::setApplicationName(QStringLiteral("pulsar"));
    TPulsarApplication::setQuitOnLastWindowClosed(false);
    TPulsarApplication::setWindowIcon(pulsarIcon());

    TMainForm MainForm(TMainForm::defaultIniFileName(), TPulsarApplication::applicationFilePath());
    TMainFormTray tray(MainForm, TPulsarApplication::windowIcon());
    app.OnException
        = [&MainForm](QObject* sender, const QString& message) { MainForm.AppException(sender, message); };

    // A closed terminal or session (SIGHUP) ends the server as cleanly as a service manager does.
    UnixSignalWatcher terminate({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&terminate, &UnixSignalWatcher::received, &MainForm, &TMainForm::terminate);

    switch (MainForm.FormCreate()) {
    case TMainForm::StartResult::Started:
        TPulsarApplication::setApplicationDisplayName(TMainForm::serviceTitle());
        break;
    case TMainForm::StartResult::AlreadyRunning:
        break;
    case TMainForm::StartResult::NoControlSocket:
        return 1;
    }
    return TPulsarApplication::exec();
}
