// vigilo-admin: creates inventories, scrambles values for the settings file, writes reports.
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <memory>

namespace
{

// Qt's notes about the session (no runtime folder under cron, say) are no business of a report
// run; its errors still reach standard error.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << qFormatLogMessage(type, context, message) << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    // A report lays out text with fonts, which takes a GUI application; it never shows a window,
    // so it runs on the offscreen platform and needs no display (cron, ssh, a server).
    std::unique_ptr<QCoreApplication> app;
    const AdminCommand* command = argc > 1 ? findAdminCommand(QString::fromLocal8Bit(argv[1])) : nullptr;
    if (command && command->needsFonts) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(quietHandler);
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("vigilo-admin"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    AdminTool tool(out, err);
    return tool.run(QCoreApplication::arguments().mid(1));
}
