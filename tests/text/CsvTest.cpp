/*
 * Tests CsvReader and CsvWriter through readAll, which flattens every record into
 * "line:field|field" text so a whole input compares as one string. Table-driven cases cover what
 * spreadsheets write (byte-order mark, CRLF, quoting, blank lines, UTF-8), chosen separators,
 * malformed input reported with its line, and early refusal of input that is not text or never
 * ends. A round trip checks the writer against the reader. Errors arrive as CsvError, carrying
 * line() and reason().
 */
#include "text/CsvReader.h"
#include "text/CsvWriter.h"
#include "tests/support/QStringPrinters.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace
{

// Every record of the bytes as "line:field|field", the records joined by " / ".
QString readAll(const QByteArray& bytes, char separator = ',')
{
    CsvReader reader(bytes, separator);
    QStringList records;
    QStringList fields;
    while (reader.next(fields))
        records.append(QString::number(reader.line()) + u':' + fields.join(u'|'));
    return records.join(QStringLiteral(" / "));
}

TEST(CsvTest, ReadsWhatSpreadsheetsWrite)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray records;
    };
    const Case cases[] = {
        {"plain, LF, last line ended", "a,b\nc,d\n", "1:a|b / 2:c|d"},
        {"byte-order mark and CRLF",
            "\xEF\xBB\xBF"
            "a,b\r\nc,d\r\n",
            "1:a|b / 2:c|d"},
        {"last line without a line end", "a,b\r\nc,d", "1:a|b / 2:c|d"},
        {"empty fields", ",x,\n", "1:|x|"},
        {"quoted comma and doubled quotes", "\"a,b\",\"say \"\"hi\"\"\"\n", "1:a,b|say \"hi\""},
        {"line break inside quotes; the next record's line counts it", "\"two\r\nlines\",x\r\ny,z\r\n",
            "1:two\nlines|x / 3:y|z"},
        {"empty quoted field at the end", "a,\"\"", "1:a|"},
        {"blank lines skipped", "a\n\n\r\nb\n\n", "1:a / 4:b"},
        {"UTF-8 text", "Z\xC3\xBCrich,\xE6\x9D\xB1\n", "1:Z\xC3\xBCrich|\xE6\x9D\xB1"},
        // More than one piece of the stream: a field and a character across the seam.
        {"records across the pieces the stream is read in",
            QByteArray(70000, '\n') + "a,\"" + QByteArray(20000, 'x') + "\xC3\xBC\"\n",
            QByteArray("70001:a|") + QByteArray(20000, 'x') + "\xC3\xBC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAll(c.bytes), QString::fromUtf8(c.records)) << c.name;
}

TEST(CsvTest, ReadsTheSeparatorItIsGiven)
{
    struct Case {
        char separator;
        QByteArray bytes;
        const char* records;
    };
    const Case cases[] = {
        {';', "a;\"b;c\";d,e\n", "1:a|b;c|d,e"},
        {'\t', "a\t\"b\tc\"\td;e\n", "1:a|b\tc|d;e"},
        {',', "a;b\tc\n", "1:a;b\tc"},
    };
    // With ',' as separator the semicolon and tab are plain text, so a;b\tc stays one field.
    for (const Case& c : cases)
        EXPECT_EQ(readAll(c.bytes, c.separator), QString::fromUtf8(c.records)) << c.bytes.toStdString();
}

TEST(CsvTest, RefusesWhatIsNoCsvNamingTheLine)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;
    };
    const Case cases[] = {
        {"quote never closed", "a\n\"open,\nstill open", 2},
        {"text after a closing quote", "a\nb\n\"x\"y,z", 3},
        {"quote inside a plain field", "a\nb\"c", 2},
        {"no UTF-8", "a\nb\n\xFF\xFE,c", 3},
    };
    for (const Case& c : cases) {
        try {
            readAll(c.bytes);
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const CsvError& error) {
            EXPECT_EQ(error.line(), c.line) << c.name << ": " << error.what();
        }
    }
}

// Files that are no text, or endless, stop early with a reason instead of filling the memory.
TEST(CsvTest, StopsEarlyAtWhatIsNoDeviceFile)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"a line of 4 MB of commas", QByteArray(4 << 20, ','), 1, "is longer than 64 KiB"},
        {"a quoted field that runs on", "a\n\"" + QByteArray(100000, '\n'), 2, "is longer than 64 KiB"},
        {"a NUL byte", QByteArray("a,b\nc,\0d\n", 10), 2, "holds a NUL byte"},
        {"a zip archive (.xlsx, .ods)", QByteArray("PK\x03\x04\x14\0\x06\0", 8) + "rest", 1,
            "save it from the spreadsheet program as CSV"},
        {"an old workbook (.xls)", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 1, "spreadsheet workbook"},
        {"UTF-16 text", "\xFF\xFEI\0P\0", 1, "UTF-16"},
    };
    for (const Case& c : cases) {
        try {
            readAll(c.bytes);
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const CsvError& error) {
            EXPECT_EQ(error.line(), c.line) << c.name << ": " << error.what();
            EXPECT_TRUE(error.reason().contains(QLatin1String(c.reason))) << c.name << ": " << error.what();
        }
    }
}

TEST(CsvTest, AnEndlessDeviceEndsAtItsFirstByte)
{
    // /dev/zero never ends and starts with a NUL byte. The reader must throw after at most one
    // piece, checked by the file position staying within 1 MiB (1 << 20).
    QFile zeros(QStringLiteral("/dev/zero"));
    ASSERT_TRUE(zeros.open(QIODevice::ReadOnly));
    CsvReader reader(zeros);
    QStringList fields;
    EXPECT_THROW(reader.next(fields), CsvError);
    EXPECT_LE(zeros.pos(), 1 << 20) << "read far more than one piece";
}

TEST(CsvTest, WrittenRecordsReadBackAsTheyWere)
{
    const QStringList fields {QStringLiteral("plain"), QString(), QStringLiteral("a,b"),
        QStringLiteral("say \"hi\""), QStringLiteral("two\nlines"), QStringLiteral(u" blanks ü ")};
    const QString text = CsvWriter::record(fields) + CsvWriter::record({QStringLiteral("end")});
    // The first 12 characters show that the empty field stays empty and that a field holding a
    // comma is quoted.
    EXPECT_EQ(text.left(12), QStringLiteral("plain,,\"a,b\""));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nend\r\n")));
    EXPECT_EQ(readAll(text.toUtf8()), QStringLiteral("1:") + fields.join(u'|') + QStringLiteral(" / 3:end"));
}

} // namespace
