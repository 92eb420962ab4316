#pragma once

#include <QString>

// Word-wraps a status text for the tray tooltip: a line is broken after a blank, hyphen or tab
// so that it stays within maxColumns where such a break exists; text between single or double
// quotes is not broken; existing line breaks stay. Lines are joined with CR LF.
QString wrapText(const QString& text, int maxColumns);

// The text on one line, for a log: line breaks become blanks.
QString oneLine(const QString& text);

// Longest status text shown or logged; a longer one is cut and ends in " ...".
constexpr qsizetype MaxStatusLength = 1000;

// The text made safe for a terminal, a journal and the tooltip: control characters other than
// line breaks and tabs are shown as escapes (\x1B, \u202E ...), so that an escape sequence in an
// address cannot act on a terminal, and the result is cut at MaxStatusLength characters.
QString printableStatus(const QString& text);
