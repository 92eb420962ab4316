#pragma once

#include <QChar>
#include <QString>

// The 27 characters the key filters of the edit dialogs refuse, the apostrophe among them.
const QString& ForbiddenChars();
bool isForbiddenChar(QChar c);
// The same for the character at `at` of an address: one exception, the "%" that puts the interface
// after a link-local IPv6 address (fe80::1%eth0), which follows a colon and comes once.
bool isForbiddenInAddress(const QString& text, qsizetype at);
