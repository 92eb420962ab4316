/*
 * Draws the client's icon through drawnIcon, whose lambda gets the pixel size and unit, the factor
 * every drawing coordinate is multiplied by. Layer by layer, it draws a blue rounded square, a
 * white almond with a blue pupil above, and two rows of a coloured square beside a white bar
 * below.
 */
#include "client/VigiloIcon.h"

#include "framework/app/DrawnIcon.h"

#include <QPainter>
#include <QPainterPath>

QIcon vigiloIcon()
{
    return drawnIcon([](QPainter& painter, int size, qreal unit) {
        const QColor blue(0x1f, 0x4e, 0x8c);
        painter.setPen(Qt::NoPen);
        painter.setBrush(blue);
        // The square is inset by one pixel on every side.
        painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 5 * unit, 5 * unit);

        // The eye: a white almond with a dark pupil.
        QPainterPath eye;
        eye.moveTo(5 * unit, 12 * unit);
        // Two quadratic curves close the almond between x 5 and 27: the upper one bends toward y 1
        // and the lower toward y 23.
        eye.quadTo(16 * unit, 1 * unit, 27 * unit, 12 * unit);
        eye.quadTo(16 * unit, 23 * unit, 5 * unit, 12 * unit);
        painter.setBrush(Qt::white);
        painter.drawPath(eye);
        painter.setBrush(blue);
        painter.drawEllipse(QPointF(16 * unit, 12 * unit), 3.5 * unit, 3.5 * unit);

        // The list: two rows, the first one answered (lime), the second one not (red).
        const struct {
            qreal top;
            QColor state;
        } rows[] = {{20, QColor(0, 255, 0)}, {25.5, QColor(255, 0, 0)}};
        for (const auto& row : rows) {
            painter.setBrush(row.state);
            painter.drawRect(QRectF(6 * unit, row.top * unit, 4 * unit, 3.5 * unit));
            painter.setBrush(Qt::white);
            painter.drawRect(QRectF(12 * unit, row.top * unit, 14 * unit, 3.5 * unit));
        }
    });
}
