#pragma once

#include <QIcon>

#include <functional>

class QPainter;

// An icon drawn at run time at the sizes desktops ask for (16 to 64 pixels). paint draws one
// size on a transparent square with antialiasing; unit is a 32nd of its side, so that one drawing
// in a 32-unit grid serves every size.
QIcon drawnIcon(const std::function<void(QPainter& painter, int size, qreal unit)>& paint);
