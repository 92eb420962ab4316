#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QBuffer;
class QIODevice;

// A file that is no CSV: an unclosed quote, text after a closing quote, bytes that are no UTF-8
// text, a line too long, a workbook instead of a text file.
class CsvError : public std::runtime_error
{
public:
    CsvError(int line, const QString& reason);
    int line() const { return FLine; }
    QString reason() const { return FReason; }

private:
    int FLine;
    QString FReason;
};

// Reads separated records as spreadsheets write them: UTF-8 with or without a byte-order mark,
// CRLF or LF line ends, quoted fields holding separators, doubled quotes and line breaks, and a
// last record without a line end. Lines that hold nothing at all are skipped. The input is read
// as a stream, a piece at a time, and reading stops at the first byte that is no UTF-8 text, a
// record longer than MaxRecordBytes or more than MaxLines lines, so that a hostile or wrong file
// (a device, a workbook, random bytes) costs little memory and time.
class CsvReader
{
public:
    static constexpr qsizetype MaxRecordBytes = 64 * 1024;
    static constexpr int MaxLines = 5'000'000;

    // Reads input, which must stay open while the reader lives.
    explicit CsvReader(QIODevice& input, char separator = ',');
    explicit CsvReader(const QByteArray& bytes, char separator = ',');
    ~CsvReader();

    // The bytes of the first line that holds anything, without its line end, read ahead but
    // not yet taken as a record: to tell the separator before the first record is read. Throws
    // CsvError.
    QByteArray firstLine();
    void setSeparator(char separator) { FSeparator = separator; }

    // The next record's fields; false after the last one. Throws CsvError.
    bool next(QStringList& fields);
    // The line on which the record last read starts, from 1.
    int line() const { return FRecordLine; }

private:
    void start();
    bool fill();
    int peek();
    char take();
    void skipBlankLines();
    void skipLineEnd();
    bool atFieldEnd();
    QString quotedField();
    QString plainField();
    QString decoded(int line);

    std::unique_ptr<QBuffer> FOwnInput;
    QIODevice* FInput;
    char FSeparator;
    QByteArray FBuffer;
    qsizetype FAt = 0;
    bool FStarted = false;
    bool FEnded = false;
    QByteArray FField;
    QStringDecoder FDecoder;
    int FLine = 1;
    int FRecordLine = 0;
    qsizetype FRecordBytes = 0;
};
