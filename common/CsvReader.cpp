/*
 * Decodes the whole file to text once in the constructor, then walks it with one cursor, FAt, and
 * a line counter, FLine, that next, plainField, quotedField and skipLineEnd all advance. next
 * picks a field reader by the field's first character; each reader stops on a comma or a line end,
 * which next then consumes. Line breaks inside quotes move FLine too, so errors name the physical
 * line of the file.
 */
#include "common/CsvReader.h"

#include <QStringDecoder>

CsvError::CsvError(int line, const QString& reason)
    : std::runtime_error(QStringLiteral("line %1: %2").arg(line).arg(reason).toStdString())
    , FLine(line)
    , FReason(reason)
{
}

namespace
{

// Finds the first line whose bytes fail to decode by decoding each piece split at LF on its own;
// e.g. a bad byte on the second line gives 2.
int lineOfBadByte(const QByteArray& bytes)
{
    int line = 1;
    for (const QByteArray& piece : bytes.split('\n')) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoding happens when the result becomes a string.
        [[maybe_unused]] const QString text = decoder.decode(piece);
        if (decoder.hasError())
            return line;
        ++line;
    }
    // When no piece fails alone, the last line is named.
    return line - 1;
}

} // namespace

CsvReader::CsvReader(const QByteArray& bytes)
{
    // The decoder drops a leading byte-order mark.
    QStringDecoder decoder(QStringDecoder::Utf8);
    FText = decoder.decode(bytes);
    // One bad byte refuses the whole file; no record is read from it.
    if (decoder.hasError())
        throw CsvError(lineOfBadByte(bytes), QStringLiteral("the file is not UTF-8 text"));
}

bool CsvReader::atLineEnd() const
{
    // The end of the text counts as a line end, so the last record needs no line break and both
    // field loops stop there.
    return FAt >= FText.size() || FText.at(FAt) == u'\n' || FText.at(FAt) == u'\r';
}

void CsvReader::skipLineEnd()
{
    // CRLF, a lone CR or a lone LF each end one line.
    if (FAt < FText.size() && FText.at(FAt) == u'\r')
        ++FAt;
    if (FAt < FText.size() && FText.at(FAt) == u'\n')
        ++FAt;
    ++FLine;
}

bool CsvReader::next(QStringList& fields)
{
    fields.clear();
    // A line with nothing on it is no record (a blank line a spreadsheet left at the end).
    while (FAt < FText.size() && atLineEnd())
        skipLineEnd();
    if (FAt >= FText.size())
        return false;
    // Taken after blank lines are skipped, so line() names the line the record starts on.
    FRecordLine = FLine;
    for (;;) {
        // A field is quoted only when its very first character is a quote; a blank before the
        // quote sends it to plainField, which refuses the quote.
        fields.append(FAt < FText.size() && FText.at(FAt) == u'"' ? quotedField() : plainField());
        if (atLineEnd()) {
            if (FAt < FText.size())
                skipLineEnd();
            return true;
        }
        // Reached only when the field stopped on a comma, so a trailing comma yields one more,
        // empty field: "a," gives two fields.
        ++FAt; // the comma
    }
}

QString CsvReader::plainField()
{
    const qsizetype start = FAt;
    while (!atLineEnd() && FText.at(FAt) != u',') {
        if (FText.at(FAt) == u'"')
            throw CsvError(
                FLine, QStringLiteral("a quotation mark inside a field that does not start with one"));
        ++FAt;
    }
    return FText.mid(start, FAt - start);
}

QString CsvReader::quotedField()
{
    // An unclosed field is reported at the line it opened on, since FLine has moved past its
    // embedded line breaks by then.
    const int startLine = FLine;
    QString field;
    ++FAt; // the opening quote
    for (;;) {
        if (FAt >= FText.size())
            throw CsvError(startLine, QStringLiteral("a quoted field that is never closed"));
        const QChar c = FText.at(FAt++);
        if (c == u'"') {
            // A doubled quote stands for one quote: "a""b" reads as a"b.
            if (FAt < FText.size() && FText.at(FAt) == u'"') {
                field += u'"';
                ++FAt;
                continue;
            }
            // Only a comma or a line end may follow the closing quote; next consumes it.
            if (!atLineEnd() && FText.at(FAt) != u',')
                throw CsvError(FLine, QStringLiteral("text after the closing quotation mark of a field"));
            return field;
        }
        // A line break inside quotes belongs to the field; CRLF becomes one line feed.
        if (c == u'\r' && FAt < FText.size() && FText.at(FAt) == u'\n')
            continue;
        // A CRLF counts once here because its CR was skipped above; a lone CR is stored as a LF.
        if (c == u'\n' || c == u'\r')
            ++FLine;
        field += c == u'\r' ? QChar(u'\n') : c;
    }
}
