#include "platform/report/BandedReport.h"

#include "platform/report/ReportData.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportOutput.h"
#include "tests/support/PdfText.h"

#include <QFile>
#include <QFontInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Rows of two fields, "key" and "text".
class Rows final : public ReportData
{
public:
    void add(const QString& key, const QString& text) { FRows.append({key, text}); }
    int rowCount() const override { return static_cast<int>(FRows.size()); }
    QString text(int row, const QString& field) const override
    {
        return field == QLatin1String("key") ? FRows[row].first : FRows[row].second;
    }

private:
    QList<QPair<QString, QString>> FRows;
};

// Numbered words "<prefix>001 <prefix>002 ...": a text whose every word can be found again.
QString Words(const QString& prefix, int count)
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words.append(prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
    return words.join(QLatin1Char(' '));
}

QString Key(int row)
{
    return QStringLiteral("r%1").arg(row, 2, 10, QLatin1Char('0'));
}

// A4 portrait, 10 mm margins. Body 277 mm: a 20 mm page header, a 10 mm title band once, 10 mm
// detail rows, so the first page holds 24 rows and every further page 25.
class BandedReportTest : public ::testing::Test
{
protected:
    BandedReportTest()
    {
        report.margins = QMarginsF(10, 10, 10, 10);
        report.font.setFamilies({QStringLiteral("Liberation Sans")});
        report.font.setPointSizeF(10);
        report.pageHeader = {20, {{QStringLiteral("Header"), {}, 5, 5, 0, 5}}, {}};
        report.title
            = {10, {{QStringLiteral("Key"), {}, 5, 0, 0, 5}, {QStringLiteral("Text"), {}, 50, 0, 60, 5}},
                {{5, 6, 180, 2, 0.5}}};
        report.detail = {
            10, {{{}, QStringLiteral("key"), 5, 0, 20, 5}, {{}, QStringLiteral("text"), 50, 0, 60, 5}}, {}};
    }

    QList<PdfPage> write(const BandedReport::Progress& progress = {})
    {
        result = ReportOutput::writePdf(report, rows, file, QStringLiteral("Test"), progress);
        return readPdf(file);
    }

    // The page (0-based) each word is on; -1 for a word on no page, -2 for one on several.
    static QHash<QString, int> pageOfWords(const QList<PdfPage>& pages)
    {
        QHash<QString, int> found;
        for (int page = 0; page < pages.size(); ++page)
            for (const PdfWord& word : pages[page].words)
                found[word.text] = found.contains(word.text) ? -2 : page;
        return found;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    BandedReport report;
    BandedReport::Result result;
    Rows rows;
};

TEST_F(BandedReportTest, PagesHoldTheHeaderOnEachAndTheTitleOnceWithRowsAtTheirPositions)
{
    ASSERT_EQ(QFontInfo(report.font).family(), QStringLiteral("Liberation Sans"));
    for (int row = 0; row < 60; ++row)
        rows.add(Key(row), QStringLiteral("text%1").arg(row));
    const QList<PdfPage> pages = write();
    EXPECT_EQ(result.pages, 3);
    EXPECT_EQ(result.rows, 60);
    ASSERT_EQ(pages.size(), 3);

    for (const PdfPage& page : pages) {
        EXPECT_NEAR(page.width, 210, 0.5);
        ASSERT_EQ(page.find(QStringLiteral("Header")).size(), 1);
        EXPECT_NEAR(page.find(QStringLiteral("Header")).first().box.left(), 15, 0.3);
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Key")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Key")));

    const QHash<QString, int> pageOf = pageOfWords(pages);
    for (int row = 0; row < 60; ++row)
        EXPECT_EQ(pageOf.value(Key(row), -1), row < 24 ? 0 : row < 49 ? 1 : 2) << Key(row).toStdString();

    // Rows 10 mm apart; fields at their left positions from the margin.
    const PdfWord first = pages[0].find(Key(0)).first();
    const PdfWord second = pages[0].find(Key(1)).first();
    EXPECT_NEAR(second.box.top() - first.box.top(), 10, 0.1);
    EXPECT_NEAR(first.box.left(), 15, 0.3);
    EXPECT_NEAR(pages[0].find(QStringLiteral("text0")).first().box.left(), 60, 0.3);
    // The first row of a later page starts right under the page header.
    EXPECT_NEAR(
        pages[1].find(Key(24)).first().box.top() - pages[1].find(QStringLiteral("Header")).first().box.top(),
        first.box.top() - 10 - pages[0].find(QStringLiteral("Header")).first().box.top(), 0.1);
}

TEST_F(BandedReportTest, AnEmptyReportIsOnePageWithHeaderAndTitle)
{
    const QList<PdfPage> pages = write();
    EXPECT_EQ(result.pages, 1);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].text(), QStringLiteral("Header Key Text"));
}

// A row whose text wraps grows to hold all of it, pushes the next row down, and goes whole to
// the next page when it does not fit at the bottom of this one.
TEST_F(BandedReportTest, AWrappedRowGrowsAndIsNeverSplitAcrossPages)
{
    for (int row = 0; row < 20; ++row)
        rows.add(Key(row), QStringLiteral("short"));
    // About a dozen lines in a 60 mm box: more than the 47 mm left under row 19.
    rows.add(Key(20), Words(QStringLiteral("w"), 70));
    rows.add(Key(21), QStringLiteral("after"));
    const QList<PdfPage> pages = write();
    ASSERT_EQ(pages.size(), 2);

    const QHash<QString, int> pageOf = pageOfWords(pages);
    double lastBottom = 0;
    for (const QString& word : Words(QStringLiteral("w"), 70).split(QLatin1Char(' '))) {
        ASSERT_EQ(pageOf.value(word, -1), 1) << word.toStdString();
        const QRectF box = pages[1].find(word).first().box;
        EXPECT_GE(box.left(), 60 - 0.3);
        EXPECT_LE(box.right(), 120 + 0.3) << word.toStdString() << " runs out of its box";
        lastBottom = std::max(lastBottom, box.bottom());
    }
    EXPECT_EQ(pageOf.value(Key(20)), 1);
    const QRectF key = pages[1].find(Key(20)).first().box;
    const QRectF firstWord = pages[1].find(QStringLiteral("w001")).first().box;
    EXPECT_NEAR(key.top(), firstWord.top(), 0.1);
    EXPECT_GT(lastBottom - firstWord.top(), 40) << "the text did not wrap into many lines";
    // The next row starts under the whole text.
    ASSERT_EQ(pageOf.value(Key(21)), 1);
    EXPECT_GT(pages[1].find(Key(21)).first().box.top(), lastBottom);
}

// The page footer stands at the foot of every page with the page's number; a row of two lines
// that fits its boxes keeps the blank space of a one-line row under it, apart from the next row.
TEST_F(BandedReportTest, AFooterNumbersEveryPageAndATwoLineRowKeepsItsSpacing)
{
    report.pageFooter = {10, {{QStringLiteral("page") + BandedReport::PageNumber, {}, 5, 2, 0, 5}}, {}};
    report.detail.texts[1].height = 10;
    rows.add(Key(0), QStringLiteral("one"));
    rows.add(Key(1), QStringLiteral("two\nlines"));
    for (int row = 2; row < 60; ++row)
        rows.add(Key(row), QStringLiteral("after"));
    const QList<PdfPage> pages = write();
    ASSERT_EQ(pages.size(), 3);
    for (int page = 0; page < pages.size(); ++page) {
        const QList<PdfWord> number = pages[page].find(QStringLiteral("page%1").arg(page + 1));
        ASSERT_EQ(number.size(), 1) << "page " << page + 1;
        EXPECT_GT(number.first().box.top(), 287 - 10 - 0.1);
        for (const PdfWord& word : pages[page].words) {
            if (word.text != number.first().text) {
                EXPECT_LT(word.box.bottom(), number.first().box.top()) << word.text.toStdString();
            }
        }
    }
    const double oneLineGap
        = pages[0].find(Key(1)).first().box.top() - pages[0].find(QStringLiteral("one")).first().box.bottom();
    const double twoLineGap = pages[0].find(Key(2)).first().box.top()
        - pages[0].find(QStringLiteral("lines")).first().box.bottom();
    EXPECT_NEAR(twoLineGap, oneLineGap, 0.2);
}

// Only a row higher than a whole page is split, between lines; every word is printed once.
TEST_F(BandedReportTest, ARowTallerThanAPageGoesOnAcrossPagesLineByLine)
{
    rows.add(Key(0), QStringLiteral("before"));
    report.detail.texts[1].width = 15;
    rows.add(Key(1), Words(QStringLiteral("x"), 150));
    rows.add(Key(2), QStringLiteral("after"));
    const QList<PdfPage> pages = write();
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(result.pages, pages.size());
    for (const PdfPage& page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("Header")));
        for (const PdfWord& word : page.words)
            EXPECT_LE(word.box.bottom(), 297 - 10 + 0.3) << word.text.toStdString() << " below the margin";
    }
    const QHash<QString, int> pageOf = pageOfWords(pages);
    int previous = 0;
    for (const QString& word : Words(QStringLiteral("x"), 150).split(QLatin1Char(' '))) {
        const int page = pageOf.value(word, -1);
        ASSERT_GE(page, previous) << word.toStdString();
        previous = page;
    }
    EXPECT_EQ(pageOf.value(Key(2)), pages.size() - 1);
}

// A box "as wide as the text" stops at the band's right edge; a word wider than its box breaks
// inside the word instead of running over the next column.
TEST_F(BandedReportTest, TextsWiderThanTheirRoomBreakInsideWords)
{
    const QString longWord = QString(90, QLatin1Char('a')) + QStringLiteral("end");
    report.detail.texts.append({{}, QStringLiteral("key"), 150, 0, 0, 5});
    rows.add(longWord, longWord);
    const QList<PdfPage> pages = write();
    ASSERT_EQ(pages.size(), 1);
    QString joined;
    for (const PdfWord& word : pages[0].words) {
        EXPECT_LE(word.box.right(), 200 + 0.3) << word.text.toStdString();
        if (word.box.left() > 140 - 0.3)
            joined += word.text;
    }
    EXPECT_EQ(joined, longWord);
}

TEST_F(BandedReportTest, ACancelledOrUnwritableReportLeavesTheFileAsItWas)
{
    for (int row = 0; row < 100; ++row)
        rows.add(Key(row), QStringLiteral("text"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    int told = 0;
    result = ReportOutput::writePdf(report, rows, file, QStringLiteral("Test"), [&](int done, int total) {
        EXPECT_EQ(total, 100);
        ++told;
        return done < 10;
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(told, 11);
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");

    for (const QString& bad : {dir.filePath(QStringLiteral("missing/report.pdf")), dir.path()}) {
        try {
            ReportOutput::writePdf(report, rows, bad, QStringLiteral("Test"));
            ADD_FAILURE() << "no error for " << bad.toStdString();
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(bad)) << e.message().toStdString();
        }
    }
}

} // namespace
