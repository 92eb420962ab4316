#include "client/records/NoteContent.h"

namespace
{

// Blanks and control characters are everything up to the space.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

namespace NoteContent
{

QString toStore(const QString& text)
{
    return trimBlanks(text);
}

} // namespace NoteContent
