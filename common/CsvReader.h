#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// A file that is no CSV: an unclosed quote, text after a closing quote, bytes that are no UTF-8.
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

// Reads comma-separated records as spreadsheets write them: UTF-8 with or without a byte-order
// mark, CRLF or LF line ends, quoted fields holding commas, doubled quotes and line breaks, and a
// last record without a line end. Lines that hold nothing at all are skipped.
class CsvReader
{
public:
    // Throws CsvError when the bytes are no UTF-8.
    explicit CsvReader(const QByteArray& bytes);

    // The next record's fields; false after the last one. Throws CsvError.
    bool next(QStringList& fields);
    // The line on which the record last read starts, from 1.
    int line() const { return FRecordLine; }

private:
    QString quotedField();
    QString plainField();
    bool atLineEnd() const;
    void skipLineEnd();

    QString FText;
    qsizetype FAt = 0;
    int FLine = 1;
    int FRecordLine = 0;
};
