/*
 * Wraps every event delivery in a try block. Any exception from a handler goes to report with the
 * receiver and a message, and notify then returns false as if the event went unhandled.
 */
#include "server/TPulsarApplication.h"

#include <exception>

TPulsarApplication::TPulsarApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TPulsarApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        report(receiver, QString::fromUtf8(error.what()));
    } catch (...) {
        report(receiver, QStringLiteral("Unknown error"));
    }
    return false;
}

void TPulsarApplication::report(QObject* receiver, const QString& message)
{
    // Also catches what OnException itself throws, so that nothing leaves notify.
    try {
        if (OnException)
            OnException(receiver, message);
    } catch (...) {
        // The report itself failed: there is nothing left to tell it to.
    }
}
