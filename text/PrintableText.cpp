/*
 * Copies text character by character and replaces each Unicode control character with an escape:
 * tab, LF and CR by name, any other as \x followed by uppercase hex of at least two digits.
 */
#include "text/PrintableText.h"

QString printableText(const QString& text)
{
    QString printable;
    printable.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control)
            printable += c;
        else if (c == u'\t')
            printable += QStringLiteral("\\t");
        else if (c == u'\n')
            printable += QStringLiteral("\\n");
        else if (c == u'\r')
            printable += QStringLiteral("\\r");
        else
            printable
                += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
    }
    return printable;
}
