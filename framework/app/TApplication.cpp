/*
 * Keeps the program-wide help file name in a function-local static and the title in Qt's display
 * name, and turns exceptions escaping event delivery into an error box, with a counter that keeps
 * a second box from opening while one is shown.
 */
#include "framework/app/TApplication.h"

#include "framework/app/MessageBox.h"

#include <QtDebug>

namespace
{

QString& helpFileName()
{
    // Built on first use, so it exists whenever another static's code first asks for it.
    static QString name;
    return name;
}

int ErrorBoxesOpen = 0;

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showException(error);
    } catch (...) {
        showException(tr("An unknown error occurred."));
    }
    // A caught error makes notify report the event as not handled.
    return false;
}

QString TApplication::title()
{
    return QGuiApplication::applicationDisplayName();
}

void TApplication::setTitle(const QString& title)
{
    QGuiApplication::setApplicationDisplayName(title);
}

QString TApplication::helpFile()
{
    return helpFileName();
}

void TApplication::setHelpFile(const QString& fileName)
{
    helpFileName() = fileName;
}

void TApplication::showException(const std::exception& error)
{
    showException(QString::fromUtf8(error.what()));
}

void TApplication::showException(const QString& message)
{
    // While a box is open, its own event loop may raise errors again; those only go to the log.
    if (ErrorBoxesOpen > 0) {
        qCritical().noquote() << message;
        return;
    }
    // The guard lowers the count when the box closes, also when MessageBox::error throws.
    struct Open {
        Open() { ++ErrorBoxesOpen; }
        ~Open() { --ErrorBoxesOpen; }
    } open;
    MessageBox::error(message);
}
