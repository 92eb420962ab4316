/*
 * Prepares status text for display. splitLines turns CR LF and lone CR into LF; wrapText wraps
 * each line through breakAfter and joins the lines with CR LF; printableStatus escapes control
 * characters and caps the length; oneLine joins the lines with blanks.
 */
#include "server/StatusText.h"

#include <QStringList>

namespace
{

bool isBreakChar(QChar c)
{
    return c == u' ' || c == u'-' || c == u'\t';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Length of line[start..end) without the blanks it ends in.
qsizetype trimmedLength(const QString& line, qsizetype start, qsizetype end)
{
    while (end > start && isBlank(line[end - 1]))
        --end;
    return end - start;
}

// Where the line that starts at start should end (exclusive), or -1 when it cannot be broken:
// after the last break character that keeps the line within maxColumns, else after the first one.
qsizetype breakAfter(const QString& line, qsizetype start, int maxColumns)
{
    qsizetype best = -1;
    QChar quote;
    for (qsizetype i = start; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside quotes nothing breaks; an unclosed quote leaves the rest of the line without a
        // break.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        // A break character at the very start would produce an empty line.
        if (!isBreakChar(c) || i == start)
            continue;
        if (trimmedLength(line, start, i + 1) > maxColumns)
            return best >= 0 ? best : i + 1;
        best = i + 1;
    }
    return best;
}

QStringList wrapLine(const QString& line, int maxColumns)
{
    QStringList lines;
    qsizetype start = 0;
    // With maxColumns 10, "aaaa bbbb cccc" breaks after index 9: "aaaa bbbb" is emitted, then
    // "cccc" fits and is added whole.
    while (line.size() - start > maxColumns) {
        const qsizetype end = breakAfter(line, start, maxColumns);
        // A break at the line's end would leave nothing after it; the rest is added whole below.
        if (end < 0 || end >= line.size())
            break;
        lines << line.mid(start, trimmedLength(line, start, end));
        start = end;
        while (start < line.size() && isBlank(line[start]))
            ++start;
    }
    // An empty line still yields one empty entry, so blank lines are kept.
    if (start < line.size() || lines.isEmpty())
        lines << line.mid(start);
    return lines;
}

QStringList splitLines(const QString& text)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    return normal.split(u'\n');
}

QString hexDigits(QChar c, int width)
{
    // ESC (27) becomes "1B" at width 2; U+202E becomes "202E" at width 4.
    return QString::number(c.unicode(), 16).toUpper().rightJustified(width, u'0');
}

} // namespace

QString wrapText(const QString& text, int maxColumns)
{
    QStringList lines;
    for (const QString& line : splitLines(text))
        lines << wrapLine(line, maxColumns);
    return lines.join(QStringLiteral("\r\n"));
}

QString printableStatus(const QString& text)
{
    static const QString Ellipsis = QStringLiteral(" ...");
    QString shown;
    shown.reserve(qMin(text.size(), MaxStatusLength + Ellipsis.size()));
    // Stops once shown passes the limit; escapes can make shown longer than the text they came
    // from.
    for (qsizetype i = 0; i < text.size() && shown.size() <= MaxStatusLength; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c == u'\t')
            shown += c;
        else if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x") + hexDigits(c, 2);
        else if (c.category() == QChar::Other_Format && !c.isSurrogate())
            // Direction marks and overrides would reorder what a terminal shows.
            shown += QStringLiteral("\\u") + hexDigits(c, 4);
        else
            shown += c;
    }
    if (shown.size() > MaxStatusLength) {
        // Cut at 996 plus " ..." gives exactly 1000; a high surrogate before the cut moves it to
        // 995.
        qsizetype cut = MaxStatusLength - Ellipsis.size();
        // Never half of a surrogate pair.
        if (cut > 0 && shown[cut - 1].isHighSurrogate())
            --cut;
        shown = shown.left(cut) + Ellipsis;
    }
    return shown;
}

QString oneLine(const QString& text)
{
    // "a\r\nb" becomes "a b".
    return splitLines(text).join(u' ');
}
