#pragma once

#include <QIcon>

// The client's own picture, drawn at the sizes desktops ask for: a list of devices under a
// watching eye, for the window, its dialogs and the desktop's task list.
QIcon vigiloIcon();
