/*
 * Builds one icon from five pixmaps of 16 to 64 pixels; unit scales the caller's 32-unit drawing,
 * 0.5 at 16 pixels.
 */
#include "framework/app/DrawnIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon drawnIcon(const std::function<void(QPainter& painter, int size, qreal unit)>& paint)
{
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, size, size / 32.0);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
