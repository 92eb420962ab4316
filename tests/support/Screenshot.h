#pragma once

#include <QString>

class QWidget;

// Saves a PNG of the widget for a person to look at, when VIGILO_SCREENSHOT_DIR names a folder;
// does nothing otherwise.
void saveScreenshot(QWidget* widget, const QString& name);
