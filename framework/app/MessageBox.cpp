/*
 * Every message box goes through show, which fills in the application's title and then either
 * hands the request to an installed responder or runs a modal QMessageBox. There is one responder
 * for the process; setResponder swaps it and returns the old one so that a caller can put it back.
 */
#include "framework/app/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

namespace
{

MessageBox::Responder& currentResponder()
{
    static MessageBox::Responder responder;
    return responder;
}

} // namespace

QMessageBox::StandardButton MessageBox::show(Request request, QWidget* parent)
{
    if (request.title.isEmpty())
        // The application's title (TApplication::title).
        request.title = QGuiApplication::applicationDisplayName();
    // An installed responder answers in place of any window, and no box appears.
    if (const Responder& responder = currentResponder())
        return responder(request);

    // Without a parent the box sits over the active window.
    QMessageBox box(request.icon, request.title, request.text, request.buttons,
        parent ? parent : QApplication::activeWindow());
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void MessageBox::information(const QString& text, QWidget* parent)
{
    show({QMessageBox::Information, {}, text, QMessageBox::Ok, QMessageBox::Ok}, parent);
}

void MessageBox::warning(const QString& text, QWidget* parent)
{
    show({QMessageBox::Warning, {}, text, QMessageBox::Ok, QMessageBox::Ok}, parent);
}

void MessageBox::error(const QString& text, QWidget* parent)
{
    show({QMessageBox::Critical, {}, text, QMessageBox::Ok, QMessageBox::Ok}, parent);
}

QMessageBox::StandardButton MessageBox::question(
    const QString& text, QMessageBox::Icon icon, QWidget* parent, QMessageBox::StandardButton defaultButton)
{
    return show({icon, {}, text, QMessageBox::Yes | QMessageBox::No, defaultButton}, parent);
}

MessageBox::Responder MessageBox::setResponder(Responder responder)
{
    Responder previous = std::move(currentResponder());
    currentResponder() = std::move(responder);
    return previous;
}
