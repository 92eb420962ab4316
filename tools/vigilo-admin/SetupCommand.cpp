// vigilo-admin setup: a new user's local inventory and settings file, without the client.
#include "settings/LocalSetup.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"

#include <QHostAddress>
#include <QTcpServer>

#include <stdexcept>

namespace
{

// Builds the "setup" admin command. `setup` optionally picks a free loopback port for the web
// view, asks LocalSetup::create to write the inventory and settings file, and prints what happened
// and what to do next. The port is chosen before create and handed to it, so a failure to find one
// stops the command before any file exists. An existing settings file is left as it is. In that
// case the web step is dropped from the printed steps, because the kept file may not set a web
// listen address.
const QString WebOption = QStringLiteral("web");

// 127.0.0.1 and a port nothing listens on now; "" when the system gives none.
QString freeLoopbackListen()
{
    // Listening on port 0 lets the system choose a port. The probe closes when it goes out of
    // scope, so the port is known to be free only at this moment.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

// What a new user does next, with the commands to type.
QString nextSteps(const QString& settingsFile, const QString& webListen)
{
    // The fourth step appears only when a listen address was chosen and written; otherwise it is
    // an empty string.
    const QString web = webListen.isEmpty()
        ? QString()
        : QStringLiteral("  4. Once the server runs, its status page is at http://%1/ and its metrics for\n"
                         "     Prometheus at http://%1/metrics (this machine only).\n")
              .arg(webListen);
    // Every %1 in both texts is replaced, so each command line names the settings file just
    // written or kept.
    return QStringLiteral(
               "\n"
               "Next steps:\n"
               "  1. Start the ping server, now and with every desktop session:\n"
               "       systemctl --user enable --now pulsar\n"
               "  2. Add a device: in the client with Record > New, or here, pinged every 60 seconds:\n"
               "       vigilo-admin add --ini %1 127.0.0.1 \"This machine\" --interval 60\n"
               "     or many from a CSV file (\"vigilo-admin import --help\" tells its columns) with\n"
               "       vigilo-admin import --ini %1 devices.csv\n"
               "  3. Open the client: Vigilo in the desktop's menu, or \"vigilo\" in a terminal.\n")
               .arg(settingsFile)
        + web;
}

int setup(AdminCall& call)
{
    QString webListen;
    if (call.parser.isSet(WebOption)) {
        webListen = freeLoopbackListen();
        // Throwing here, before create runs, leaves nothing half-made on disk.
        if (webListen.isEmpty())
            throw std::runtime_error("No free port on 127.0.0.1 for the web view; nothing was created");
    }
    // An empty string means no --web.
    const LocalSetup::Result result = LocalSetup::create(webListen);
    if (!result.settingsCreated) {
        call.out << "The settings file " << result.settingsFile << " exists already; nothing was changed.\n";
        // Clearing the address keeps nextSteps from advertising a status page that the existing
        // settings file may not configure.
        webListen.clear();
    } else {
        // The settings file was new, but the inventory may have existed already; the message says
        // which.
        call.out << (result.inventoryCreated ? "Created the inventory " : "Kept the existing inventory ")
                 << result.inventoryFile << "\nand the settings file " << result.settingsFile << ".\n";
    }
    call.out << nextSteps(result.settingsFile, webListen);
    return 0;
}

} // namespace

// The descriptor sets no database, because setup creates its own files.
AdminCommand setupCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("setup");
    command.summary = QStringLiteral("create your own local inventory and settings file");
    command.description
        = QStringLiteral("Gives the user running it a local inventory for the installed programs:\n"
                         "an SQLite inventory in $XDG_DATA_HOME/vigilo/vigilo.db (default ~/.local/share)\n"
                         "and the settings file $XDG_CONFIG_HOME/vigilo/vigilo.ini (default ~/.config)\n"
                         "naming it, which the client and the server then find without options.\n"
                         "An existing settings file is left as it is, and so is an existing inventory.\n"
                         "This is what the client offers when it starts without any settings file.\n"
                         "Then it prints the next steps: start the server, add a device, open the client.\n"
                         "With --web the server also shows a status page and metrics for Prometheus on\n"
                         "127.0.0.1 and a free port ([Web] Listen in the settings file).\n");
    command.options = {
        {WebOption, QStringLiteral("turn on the server's web view on 127.0.0.1 and a free port")},
    };
    command.done = QStringLiteral("created or already there");
    command.failed = QStringLiteral("failure");
    command.run = setup;
    return command;
}
