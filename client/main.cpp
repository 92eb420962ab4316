// Vigilo, the desktop client: the device list of the inventory named in its settings file.
#include "client/TFirstRunDlg.h"
#include "client/TForm1.h"
#include "framework/app/TApplication.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Without a display Qt would end with a message about its platform plugin; say what is wrong.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("vigilo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the client is a "
                   "desktop program. Start it on a desktop, or with QT_QPA_PLATFORM=offscreen for a "
                   "window nobody sees.\n",
            stderr);
        return 2;
    }
    TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vigilo"));
    // A new user of the installed client gets a working inventory before the window reads it.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    TFirstRunDlg::offerIfNeeded(arguments, QCoreApplication::applicationFilePath());
    TForm1 form(arguments);
    form.show();
    return app.exec();
}
