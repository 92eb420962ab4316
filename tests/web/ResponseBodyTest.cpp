// The body of an answer, kept or compressed as it is made: what gzip makes of it is what was put
// in, and only a client that takes gzip gets it.
#include "tests/support/ProcessRunner.h"
#include "web/ResponseBody.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

TEST(ResponseBody, GzipGivesBackEveryPieceInOrder)
{
    QByteArray expected;
    ResponseBody plain;
    ResponseBody gzip(true);
    // Many small pieces and a few large ones, as a page of a large inventory is made.
    for (int i = 0; i < 50000; ++i) {
        const QByteArray piece = "vigilo_device_up{address=\"10.0." + QByteArray::number(i) + "\"} 1\n";
        plain += piece;
        gzip += piece;
        expected += piece;
        if (i % 10000 == 0) {
            const QString text = QString(100000, QChar(u'\u00e9'));
            plain += text;
            gzip += text;
            expected += text.toUtf8();
        }
    }
    EXPECT_EQ(plain.finish(), expected);
    const QByteArray compressed = gzip.finish();
    EXPECT_LT(compressed.size(), expected.size() / 5);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("body.gz"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(compressed);
    out.close();
    const auto unpacked = ProcessRunner::run(QStringLiteral("gzip"), {QStringLiteral("-dc"), file}, 30000);
    ASSERT_TRUE(unpacked.finished);
    EXPECT_EQ(unpacked.exitCode, 0) << unpacked.standardError.toStdString();
    EXPECT_TRUE(unpacked.standardOutput == expected);

    ResponseBody empty(true);
    EXPECT_GT(empty.finish().size(), 0); // a valid gzip member of nothing
}

TEST(ResponseBody, GzipOnlyWhenTheClientTakesIt)
{
    const struct {
        const char* header;
        bool gzip;
    } cases[] = {
        {"", false},
        {"gzip", true},
        {"deflate, gzip;q=1.0, *;q=0.5", true},
        {"GZIP", true},
        {"gzip;q=0", false},
        {"gzip; q=0.000", false},
        {"identity", false},
        {"x-gzip", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResponseBody::accepted(c.header), c.gzip) << c.header;
}

} // namespace
