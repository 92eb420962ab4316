/*
 * Builds the frameless, always-on-top form from its designer layout, centres it on the primary
 * screen's free area, and hands painting and left clicks to the callbacks it holds.
 */
#include "framework/app/TAboutForm.h"

#include "ui_TAboutForm.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

TAboutForm::TAboutForm(Painter painter, bool withCloseButton, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FUi(std::make_unique<Ui::TAboutForm>())
    , FPainter(std::move(painter))
{
    FUi->setupUi(this);
    FUi->CloseButton->setVisible(withCloseButton);
    // Without a Close button, showing the form does not take focus from the active window.
    if (!withCloseButton)
        setAttribute(Qt::WA_ShowWithoutActivating);
    // Centred by its own size after setupUi; without a primary screen it keeps Qt's default
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TAboutForm::~TAboutForm() = default;

QPushButton* TAboutForm::CloseButton() const
{
    return FUi->CloseButton;
}

void TAboutForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (FPainter)
        FPainter(this, painter);
}

void TAboutForm::mousePressEvent(QMouseEvent* event)
{
    // Clicks on child widgets such as the Close button go to them, not here; without OnClick the
    // dialog's own handling runs.
    if (event->button() == Qt::LeftButton && OnClick) {
        OnClick();
        return;
    }
    QDialog::mousePressEvent(event);
}
