/*
 * Paints through the drawnIcon callback: a green disc inset one pixel on each side, then a white
 * pulse line over it.
 */
#include "server/PulsarIcon.h"

#include "framework/app/DrawnIcon.h"

#include <QPainter>
#include <QPainterPath>

QIcon pulsarIcon()
{
    return drawnIcon([](QPainter& painter, int size, qreal unit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1b, 0x7f, 0x3b));
        painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
        QPainterPath pulse;
        // The pulse points are multiples of unit, while the disc uses size directly.
        pulse.moveTo(5 * unit, 17 * unit);
        pulse.lineTo(11 * unit, 17 * unit);
        pulse.lineTo(14 * unit, 8 * unit);
        pulse.lineTo(18 * unit, 25 * unit);
        pulse.lineTo(21 * unit, 15 * unit);
        pulse.lineTo(27 * unit, 15 * unit);
        // Round caps and joins keep the peaks smooth.
        painter.setPen(QPen(Qt::white, 2.5 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(pulse);
    });
}
