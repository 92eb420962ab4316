#include "client/report/TPrintForm.h"

#include "platform/machine/Clock.h"

#include "inventory/Inventory.h"
#include "platform/db/DbQuery.h"
#include "tests/client/report/ReportFixture.h"
#include "tests/support/PdfText.h"
#include "tests/support/TempInventory.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Left edges of the columns on the page: the 12.7 mm margin plus the band positions.
constexpr double Margin = 12.7;
constexpr double TypeLeft = Margin + 8.47;
constexpr double InformationLeft = Margin + 40.22;
constexpr double DeviceLeft = Margin + 99.48;
constexpr double SiteLeft = Margin + 175.68;
constexpr double AddressLeft = Margin + 239.18;
constexpr double Tolerance = 0.3;

class PrintFormJoin : public ::testing::TestWithParam<DbEngine>
{
};

// The rows the report query gives for a type: [Name, Content, DeviceName, SiteName, IPAddress].
QList<QStringList> reportRows(TPrintForm& form)
{
    QList<QStringList> rows;
    DbQuery& query = form.ADOQuery1();
    for (int row = 0; row < query.recordCount(); ++row) {
        QStringList values;
        for (int field = 0; field < query.fieldCount(); ++field)
            values.append(query.rowValue(row, field).toString());
        rows.append(values);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_P(PrintFormJoin, ListsTheNotesOfOneTypeWithTheirLivingDevices)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const int router = ReportFixture::addDevice(
        db, QStringLiteral("router"), QStringLiteral("Hall"), QStringLiteral("10.0.0.1"));
    const int printer
        = ReportFixture::addDevice(db, QStringLiteral("printer"), QString(), QStringLiteral("lp.example"));
    const QString quoted = QStringLiteral("Owner's phone");
    ReportFixture::addNote(db, router, quoted, QStringLiteral("555-0100"));
    ReportFixture::addNote(db, printer, quoted, QStringLiteral("555-0199"));
    ReportFixture::addNote(db, router, QStringLiteral("contract"), QStringLiteral("C-1"));
    // A note whose device is gone.
    ReportFixture::addNote(db, printer + 100, quoted, QStringLiteral("orphan"));
    // A name that would match everything if it were pasted into the statement.
    const QString injected = QStringLiteral("x' or '1'='1");

    struct Case {
        QString type;
        QList<QStringList> rows;
    };
    const QList<Case> cases {
        {quoted,
            {{quoted, QStringLiteral("555-0100"), QStringLiteral("router"), QStringLiteral("Hall"),
                 QStringLiteral("10.0.0.1")},
                {quoted, QStringLiteral("555-0199"), QStringLiteral("printer"), QString(),
                    QStringLiteral("lp.example")}}},
        {QStringLiteral("contract"),
            {{QStringLiteral("contract"), QStringLiteral("C-1"), QStringLiteral("router"),
                QStringLiteral("Hall"), QStringLiteral("10.0.0.1")}}},
        {injected, {}},
        {QStringLiteral("none"), {}},
    };
    for (const Case& c : cases) {
        TPrintForm form;
        form.Open(db, Inventory::selectReport(c.type));
        DbQuery& query = form.ADOQuery1();
        ASSERT_EQ(query.fieldCount(), 5);
        const QStringList names {QStringLiteral("name"), QStringLiteral("content"),
            QStringLiteral("devicename"), QStringLiteral("sitename"), QStringLiteral("ipaddress")};
        for (int field = 0; field < 5; ++field)
            EXPECT_EQ(query.fieldName(field).toLower(), names[field]);
        EXPECT_EQ(reportRows(form), c.rows) << c.type.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, PrintFormJoin, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

class PrintFormLayout : public ::testing::Test
{
protected:
    QList<PdfPage> write(const QString& type)
    {
        TPrintForm form;
        form.Open(inventory.connection(), Inventory::selectReport(type));
        result = form.writePdf(file);
        return readPdf(file);
    }

    TempInventory inventory {DbEngine::SQLite};
    const QString file = inventory.folder() + QStringLiteral("/report.pdf");
    BandedReport::Result result;
};

// 18 one-line rows fit between the header with its headings and the footer on every page; a type
// with no notes still gives the page with the header, the headings, the rule and the footer.
TEST_F(PrintFormLayout, PageCountFollowsTheRowsThatFit)
{
    const int device = ReportFixture::addDevice(
        inventory.connection(), QStringLiteral("d"), QStringLiteral("s"), QStringLiteral("a"));
    struct Case {
        int notes;
        int pages;
    };
    int added = 0;
    for (const Case c :
        {Case {0, 1}, Case {18, 1}, Case {19, 2}, Case {36, 2}, Case {37, 3}, Case {5000, 278}}) {
        inventory.connection().inTransaction(
            [&] {
                for (; added < c.notes; ++added)
                    ReportFixture::addNote(
                        inventory.connection(), device, QStringLiteral("t"), QStringLiteral("note"));
            },
            QStringLiteral("the notes"));
        const QList<PdfPage> pages = write(QStringLiteral("t"));
        EXPECT_EQ(result.pages, c.pages) << c.notes << " notes";
        ASSERT_EQ(pages.size(), c.pages) << c.notes << " notes";
        int notes = 0;
        for (const PdfPage& page : pages) {
            EXPECT_NEAR(page.width, 297, 0.5);
            EXPECT_NEAR(page.height, 210, 0.5);
            notes += static_cast<int>(page.find(QStringLiteral("note")).size());
        }
        EXPECT_EQ(notes, c.notes);
    }
    Clock::setNow(QDateTime(QDate(2024, 3, 18), QTime(9, 41, 7)));
    const QList<PdfPage> empty = write(QStringLiteral("no such type"));
    Clock::reset();
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty[0].text().toStdString(),
        "Asset report Type Information Printed 18.03.24 09:41:07 Device name Site name IP Address Page 1");
}

// A few dozen notes, some of six lines, devices of two lines, long site names: every page has
// the header and the headings above their columns, and its number; each row is whole on one page, its
// fields inside their columns; rows that did not fit at the bottom of a page begin the next.
TEST_F(PrintFormLayout, EveryNoteIsPrintedWholeInItsColumnsOnOnePage)
{
    constexpr int Notes = 48;
    ReportFixture::addSample(inventory.connection(), QStringLiteral("Phone"), Notes);
    const QList<PdfPage> pages = write(QStringLiteral("Phone"));
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(result.pages, pages.size());

    for (const PdfPage& page : pages) {
        ASSERT_EQ(page.find(QStringLiteral("Asset")).size(), 1);
        EXPECT_NEAR(page.find(QStringLiteral("Asset")).first().box.left(), TypeLeft, Tolerance);
        for (const PdfWord& word : page.words)
            EXPECT_LE(word.box.bottom(), 210 - Margin + Tolerance) << word.text.toStdString();
    }
    const struct {
        QString text;
        double left;
    } headings[] = {{QStringLiteral("Type"), TypeLeft}, {QStringLiteral("Information"), InformationLeft},
        {QStringLiteral("Device"), DeviceLeft}, {QStringLiteral("Site"), SiteLeft},
        {QStringLiteral("IP"), AddressLeft}};
    for (int p = 0; p < pages.size(); ++p) {
        for (const auto& heading : headings) {
            ASSERT_EQ(pages[p].find(heading.text).size(), 1)
                << heading.text.toStdString() << " page " << p + 1;
            EXPECT_NEAR(pages[p].find(heading.text).first().box.left(), heading.left, Tolerance);
        }
        EXPECT_TRUE(pages[p].contains(QString::number(p + 1))) << "no number on page " << p + 1;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Page")));
    }

    int movedLongRows = 0;
    for (int i = 0; i < Notes; ++i) {
        // The page of the row: the one with its first word.
        const QString firstWord = QStringLiteral("n%1w01").arg(i);
        int pageIndex = -1;
        for (int p = 0; p < pages.size(); ++p)
            if (pages[p].contains(firstWord))
                pageIndex = p;
        ASSERT_GE(pageIndex, 0) << firstWord.toStdString();
        const PdfPage& page = pages[pageIndex];
        const double rowTop = page.find(firstWord).first().box.top();
        for (const QString& word : ReportFixture::noteText(i).split(QLatin1Char(' '))) {
            ASSERT_EQ(page.find(word).size(), 1)
                << word.toStdString() << " not whole on page " << pageIndex + 1;
            const QRectF box = page.find(word).first().box;
            EXPECT_GE(box.left(), InformationLeft - Tolerance);
            EXPECT_LE(box.right(), InformationLeft + 57.41 + Tolerance) << word.toStdString();
            EXPECT_GE(box.top(), rowTop - Tolerance);
        }
        // The device's name (one word each) starts on the row's line, inside its column.
        const QString device = QStringLiteral("device%1").arg(i);
        ASSERT_EQ(page.find(device).size(), 1) << device.toStdString();
        EXPECT_NEAR(page.find(device).first().box.top(), rowTop, Tolerance);
        EXPECT_NEAR(page.find(device).first().box.left(), DeviceLeft, Tolerance);
        if (ReportFixture::isLongNote(i) && pageIndex > 0) {
            // First row under the headings: the page before had no room left for it.
            const double headerBottom = page.find(QStringLiteral("Type")).first().box.bottom();
            bool first = true;
            for (const PdfWord& word : page.words)
                if (word.box.top() > headerBottom && word.box.top() < rowTop - Tolerance)
                    first = false;
            movedLongRows += first ? 1 : 0;
        }
    }
    EXPECT_GE(movedLongRows, 1) << "the sample should push a long row over a page break";

    // Every word of a row's other columns stays inside its column.
    for (const PdfPage& page : pages)
        for (const PdfWord& word : page.words) {
            const double left = word.box.left();
            if (left > SiteLeft - Tolerance && left < AddressLeft - Tolerance) {
                EXPECT_LE(word.box.right(), SiteLeft + 61.65 + Tolerance) << word.text.toStdString();
            } else if (left > DeviceLeft - Tolerance && left < SiteLeft - Tolerance) {
                EXPECT_LE(word.box.right(), DeviceLeft + 72.23 + Tolerance) << word.text.toStdString();
            }
        }
}

} // namespace
