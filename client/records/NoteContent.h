#pragma once

#include <QString>

// The text of a note (AddInfo.Content) as the edit dialog stores it.
namespace NoteContent
{

// What the dialog announces and the note editor accepts.
constexpr int MaxLength = 200;

// The text without leading and trailing blanks and control characters. Its length is the
// editor's business: a note stored longer elsewhere is kept whole.
QString toStore(const QString& text);

} // namespace NoteContent
