#pragma once

class QWidget;

// The forms keep their designed pixel layout; the desktop's font may be wider than the one the
// layout was made for. This lowers the form's font size, half a point at a time and not below
// 7 points, until every caption of its labels, check boxes and buttons fits its control.
void fitFontToLayout(QWidget* form);
