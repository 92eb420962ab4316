/*
 * Paints a panel: its colour, then either one shadow-coloured frame (VisualStyles) or the outer
 * and inner bevels, then a wrapped caption, and finally hands the painter and the remaining inner
 * rectangle to OnPaint. Each setter stores its value and schedules a repaint. frame shrinks the
 * rectangle it is given, so each bevel lies inside the one before it.
 */
#include "framework/db/TQorPanel.h"

#include <QPaintEvent>
#include <QPainter>

TQorPanel::TQorPanel(QWidget* parent)
    : QWidget(parent)
    , FColor(palette().color(QPalette::Window))
{
    // Every pixel is painted here; Qt's backing store is the off-screen buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The starting size matches sizeHint, 185 by 41.
    resize(185, 41);
}

void TQorPanel::setBevelInner(TBevelCut value)
{
    FBevelInner = value;
    update();
}

void TQorPanel::setBevelOuter(TBevelCut value)
{
    FBevelOuter = value;
    update();
}

void TQorPanel::setBevelWidth(int value)
{
    // Negative widths become 0, which draws no frame.
    FBevelWidth = qMax(0, value);
    update();
}

void TQorPanel::setCaption(const QString& value)
{
    FCaption = value;
    update();
}

void TQorPanel::setColor(const QColor& value)
{
    FColor = value;
    update();
}

void TQorPanel::setVisualStyles(bool value)
{
    FVisualStyles = value;
    update();
}

void TQorPanel::frame(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight) const
{
    // Stops when the rectangle runs out: a width of 30 on a 41-pixel-high panel draws 21 rings,
    // until the height would fall to -1.
    for (int i = 0; i < FBevelWidth && rect.isValid(); ++i) {
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
        // Bottom and right are drawn last, so the corners they share with top and left take the
        // bottomRight colour.
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
}

void TQorPanel::bevel(QPainter& painter, QRect& rect, TBevelCut cut) const
{
    if (cut == bvNone)
        return;
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    // A lowered cut is shadow at top left and light at bottom right; every other cut is drawn the
    // other way round.
    if (cut == bvLowered)
        frame(painter, rect, shadow, highlight);
    else
        frame(painter, rect, highlight, shadow);
}

void TQorPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect rect = this->rect();
    // The whole widget is filled, as the opaque paint attribute requires.
    painter.fillRect(rect, FColor);
    if (FVisualStyles) {
        const QColor shadow = palette().color(QPalette::Dark);
        frame(painter, rect, shadow, shadow);
    } else {
        // Outer before inner, since each call shrinks rect for the next.
        bevel(painter, rect, FBevelOuter);
        bevel(painter, rect, FBevelInner);
    }
    if (!FCaption.isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        // No mnemonic flag: "&" is an ordinary character here.
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FCaption);
    }
    // The handler receives the rectangle inside the frames; when there is a caption, the painter
    // still carries its font and pen.
    if (OnPaint)
        OnPaint(this, painter, rect);
}
