#pragma once

#include <QString>

// text with its control characters written as escapes (\t, \n, \r, else \xHH), so that a message
// quoting a text from outside shows every character of it and cannot steer the terminal or
// break the line it is on.
QString printableText(const QString& text);
