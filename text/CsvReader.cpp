/*
 * Reads CSV from a byte stream kept in FBuffer, with FAt as the read position. fill() tops the
 * buffer up one chunk at a time, start() checks the first bytes once, and peek() and take() step
 * through the bytes while counting lines and record length. next() splits a record through
 * plainField() and quotedField(), which collect raw bytes in FField and decode each whole field in
 * decoded(). take() never fills the buffer, so every call to it must follow a peek() that found a
 * byte. firstLine() only looks ahead, so next() still reads that line afterwards.
 */
#include "text/CsvReader.h"

#include <QBuffer>

// what() carries "line N: reason" for a plain runtime_error catch, while line() and reason() keep
// the two parts apart.
CsvError::CsvError(int line, const QString& reason)
    : std::runtime_error(QStringLiteral("line %1: %2").arg(line).arg(reason).toStdString())
    , FLine(line)
    , FReason(reason)
{
}

namespace
{

constexpr qsizetype ChunkBytes = 64 * 1024;
// Enough of the start of a file to tell a workbook or another encoding by its first bytes.
constexpr qsizetype SignatureBytes = 8;

const QString SaveAsCsv = QStringLiteral(
    "save it from the spreadsheet program as CSV (comma-separated values, UTF-8) and import that file");

// What the first bytes say the file is, when it is surely no UTF-8 text.
QString foreignFormat(const QByteArray& start)
{
    // .xlsx and .ods are zip archives; .xls is an OLE compound file.
    if (start.startsWith("PK\x03\x04") || start.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return QStringLiteral("the file is a spreadsheet workbook (.xlsx, .ods or .xls), not CSV: ")
            + SaveAsCsv;
    // The UTF-16 byte-order marks, little-endian and big-endian.
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF"))
        return QStringLiteral("the file is UTF-16 text (\"Unicode text\"), not UTF-8: ") + SaveAsCsv;
    return {};
}

} // namespace

CsvReader::CsvReader(QIODevice& input, char separator)
    : FInput(&input)
    , FSeparator(separator)
    , FDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
{
}

// FOwnInput is declared before FInput, so it is built first and FInput points at a live buffer.
CsvReader::CsvReader(const QByteArray& bytes, char separator)
    : FOwnInput(std::make_unique<QBuffer>())
    , FInput(FOwnInput.get())
    , FSeparator(separator)
    , FDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
{
    FOwnInput->setData(bytes);
    FOwnInput->open(QIODevice::ReadOnly);
}

CsvReader::~CsvReader() = default;

// Drops the bytes before FAt, appends one read and trims the buffer to it: with 10 unread bytes
// and a full read, FBuffer holds 10 + 65536 bytes and FAt is 0. Once a read gives nothing, every
// later call answers false without reading.
bool CsvReader::fill()
{
    if (FEnded)
        return false;
    FBuffer.remove(0, FAt);
    FAt = 0;
    const qsizetype had = FBuffer.size();
    FBuffer.resize(had + ChunkBytes);
    const qint64 read = FInput->read(FBuffer.data() + had, ChunkBytes);
    if (read < 0)
        throw CsvError(FLine, QStringLiteral("the file cannot be read: %1").arg(FInput->errorString()));
    FBuffer.resize(had + read);
    FEnded = read == 0;
    return read > 0;
}

void CsvReader::start()
{
    FStarted = true;
    // A read may give fewer bytes than asked, so this keeps filling until 8 bytes are in or the
    // input ends.
    while (FBuffer.size() < SignatureBytes && fill()) { }
    const QString foreign = foreignFormat(FBuffer);
    if (!foreign.isEmpty())
        throw CsvError(1, foreign);
    // The mark is stepped over, not removed; the next fill() drops it along with the taken bytes.
    if (FBuffer.startsWith("\xEF\xBB\xBF"))
        FAt = 3;
}

int CsvReader::peek()
{
    // The first peek() runs start(), so the signature check and the mark skip come before any byte
    // is taken.
    if (!FStarted)
        start();
    while (FAt >= FBuffer.size())
        if (!fill())
            return -1;
    // The cast through unsigned char keeps bytes from 0x80 up at 128 to 255, apart from the -1
    // that means end of input.
    return static_cast<unsigned char>(FBuffer.at(FAt));
}

char CsvReader::take()
{
    const char c = FBuffer.at(FAt++);
    // next() resets FRecordBytes, so the limit covers one record's bytes, separators and quotes
    // included.
    if (++FRecordBytes > MaxRecordBytes)
        throw CsvError(FRecordLine,
            QStringLiteral("is longer than %1 KiB, more than any device needs; is this the right file?")
                .arg(MaxRecordBytes / 1024));
    // Valid UTF-8, but no text file holds it: a disk image, /dev/zero, a binary.
    if (c == '\0')
        throw CsvError(
            FLine, QStringLiteral("holds a NUL byte: the file is not text; is this the right file?"));
    return c;
}

// CRLF, a lone LF and a lone CR each count as one line end.
void CsvReader::skipLineEnd()
{
    if (peek() == '\r')
        ++FAt;
    if (peek() == '\n')
        ++FAt;
    if (++FLine > MaxLines)
        throw CsvError(
            FLine, QStringLiteral("the file has more than %1 lines; reading stopped there").arg(MaxLines));
}

void CsvReader::skipBlankLines()
{
    // Only lines holding no byte are skipped; a line of blanks is a record with one field of
    // blanks.
    for (int c = peek(); c == '\r' || c == '\n'; c = peek())
        skipLineEnd();
}

QByteArray CsvReader::firstLine()
{
    skipBlankLines();
    // searched is where the search resumes, measured from FAt. With FAt at 100 in 200 bytes and no
    // line feed, searched is 100; fill() moves the 100 unread bytes to the front, and the search
    // goes on at byte 100.
    for (qsizetype searched = FAt;;) {
        const qsizetype end = FBuffer.indexOf('\n', searched);
        if (end >= 0)
            return FBuffer.mid(FAt, end - FAt).chopped(end > FAt && FBuffer.at(end - 1) == '\r' ? 1 : 0);
        // Without a line feed within MaxRecordBytes, only that much is returned, which keeps the
        // look-ahead bounded.
        if (FBuffer.size() - FAt > MaxRecordBytes)
            return FBuffer.mid(FAt, MaxRecordBytes);
        // fill() moves the unread bytes to the front.
        searched = FBuffer.size() - FAt;
        if (!fill())
            return FBuffer.mid(FAt);
    }
}

bool CsvReader::atFieldEnd()
{
    const int c = peek();
    return c < 0 || c == FSeparator || c == '\r' || c == '\n';
}

// A trailing separator adds an empty last field: "a,b," gives "a", "b" and "".
bool CsvReader::next(QStringList& fields)
{
    fields.clear();
    // A line with nothing on it is no record (a blank line a spreadsheet left at the end).
    skipBlankLines();
    if (peek() < 0)
        return false;
    FRecordLine = FLine;
    FRecordBytes = 0;
    for (;;) {
        fields.append(peek() == '"' ? quotedField() : plainField());
        const int c = peek();
        if (c < 0)
            return true;
        if (c == '\r' || c == '\n') {
            skipLineEnd();
            return true;
        }
        take(); // the separator
    }
}

// A field of bytes below 0x80 is the same text in Latin-1 as in UTF-8, so it skips the decoder.
// Separators are ASCII, so a field never splits a UTF-8 sequence.
QString CsvReader::decoded(int line)
{
    bool ascii = true;
    for (const char c : std::as_const(FField))
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(FField);
    FDecoder.resetState();
    QString text = FDecoder.decode(FField);
    if (FDecoder.hasError())
        throw CsvError(line, QStringLiteral("the file is not UTF-8 text"));
    return text;
}

QString CsvReader::plainField()
{
    FField.resize(0);
    while (!atFieldEnd()) {
        if (peek() == '"')
            throw CsvError(
                FLine, QStringLiteral("a quotation mark inside a field that does not start with one"));
        FField += take();
    }
    return decoded(FLine);
}

QString CsvReader::quotedField()
{
    // A field that runs to the end of the input or fails to decode is reported at the line where
    // it starts.
    const int startLine = FLine;
    FField.resize(0);
    take(); // the opening quote
    for (;;) {
        const int c = peek();
        if (c < 0)
            throw CsvError(startLine, QStringLiteral("a quoted field that is never closed"));
        take();
        if (c == '"') {
            if (peek() == '"') {
                FField += take();
                continue;
            }
            if (!atFieldEnd())
                throw CsvError(FLine, QStringLiteral("text after the closing quotation mark of a field"));
            return decoded(startLine);
        }
        // A line break inside quotes belongs to the field; CRLF becomes one line feed.
        if (c == '\r' && peek() == '\n')
            continue;
        // For CRLF the CR was skipped above, so the line is counted once, at its LF.
        if (c == '\n' || c == '\r')
            ++FLine;
        FField += c == '\r' ? '\n' : static_cast<char>(c);
    }
}
