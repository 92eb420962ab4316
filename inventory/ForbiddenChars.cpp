/*
 * Tests characters against one shared string of refused characters; for addresses, the percent
 * sign is judged by what comes before it.
 */
#include "inventory/ForbiddenChars.h"

const QString& ForbiddenChars()
{
    // In their fixed order; ¤ £ ¨ ´ are U+00A4, U+00A3, U+00A8 and U+00B4.
    static const QString chars = QStringLiteral(u"!\"#\u00A4%&/()=?@\u00A3${[]}+\\'*^\u00A8~`\u00B4");
    return chars;
}

bool isForbiddenChar(QChar c)
{
    return ForbiddenChars().contains(c);
}

bool isForbiddenInAddress(const QString& text, qsizetype at)
{
    if (text[at] != u'%')
        return isForbiddenChar(text[at]);
    const QStringView before = QStringView(text).first(at);
    // Example: in "fe80::1%eth0" the % passes; "50%" and the second % of "a:b%c%d" are refused.
    return !before.contains(u':') || before.contains(u'%');
}
