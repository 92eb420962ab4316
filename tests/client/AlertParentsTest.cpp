// The "Alert" tab with devices behind a parent that is down: each listed under its parent, in a
// colour and with a text of its own; a device with its own outage, and one that answers behind the
// same parent, as ever.
#include "tests/client/MainWindowFixture.h"

#include "inventory/DeviceParents.h"
#include "tests/support/Screenshot.h"

#include <QImage>
#include <QPainter>

namespace
{

// A device on site Branch with role Network and a 60-second interval, not due for a day, with the
// given last answer and last attempt.
Devices::Device device(
    const QString& ip, const QString& name, const QVariant& lastPing, const QVariant& pingedAt)
{
    return {.address = ip,
        .pingInterval = 60,
        .nextPing = ClientDevices::dayAhead(),
        .lastPing = lastPing,
        .name = name,
        .site = QStringLiteral("Branch"),
        .role = QStringLiteral("Network"),
        .pingedAt = pingedAt};
}

// Runs against each database engine; SetUp skips an engine that is not available before preparing
// it.
class AlertParentsTest : public MainWindowFixture, public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        prepare(GetParam());
    }
    void TearDown() override { Close(); }
};

// One instance per engine that TempInventory lists, named by engineName.
INSTANTIATE_TEST_SUITE_P(
    Engines, AlertParentsTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

TEST_P(AlertParentsTest, UnreachableDevicesHangUnderTheirParent)
{
    using ClientDevices::at;
    // Every device was tried at 12:00. The red devices last answered ten minutes before that, Host
    // one 60-second interval before, and Camera at the attempt itself, so Camera stays off the
    // tab.
    const QVariant attempt = at(12, 0, 0);
    const QVariant red = at(11, 50, 0);
    const QVariant yellow = at(11, 59, 0);
    add(device(QStringLiteral("10.0.0.1"), QStringLiteral("Router"), red, attempt));
    const int phone = add(device(QStringLiteral("10.0.0.2"), QStringLiteral("Phone"), red, attempt));
    const int host = add(device(QStringLiteral("10.0.0.3"), QStringLiteral("Host"), yellow, attempt));
    const int camera = add(device(QStringLiteral("10.0.0.4"), QStringLiteral("Camera"), attempt, attempt));
    add(device(QStringLiteral("10.0.0.5"), QStringLiteral("Printer"), red, attempt));
    const int switched = add(device(QStringLiteral("10.0.0.9"), QStringLiteral("Switch"), red, attempt));
    // Phone, Camera and Switch hang under Router by its address, and Host hangs under Switch,
    // which puts Host two levels deep; set returns an empty string on success.
    for (const auto& [child, parent] : {std::pair {phone, "10.0.0.1"}, std::pair {host, "10.0.0.9"},
             std::pair {camera, "10.0.0.1"}, std::pair {switched, "10.0.0.1"}})
        ASSERT_EQ(DeviceParents::set(db(), child, QString::fromLatin1(parent)), QString());
    Open();

    // Router and Printer are down on their own and look like any down device, while the rows
    // behind a down parent name that parent in the last-ping cell.
    const struct {
        const char* name;
        const char* nameCell; // "": the cell's own text
        const char* lastPingCell;
        bool unreachable;
    } rows[] = {
        {"Router", "", "", false},
        {"Phone", "  ↳ Phone", "behind Router", true},
        {"Switch", "  ↳ Switch", "behind Router", true},
        {"Host", "    ↳ Host", "behind Switch", true},
        {"Printer", "", "", false},
    };
    QStringList expected;
    for (const auto& row : rows)
        expected << QString::fromUtf8(row.name);
    ASSERT_EQ(listed(), expected);
    const QColor sky(166, 202, 240);
    // The last-ping cell is painted into a 120 by 20 image, and its top right pixel is sky blue
    // exactly for the rows behind a down parent.
    const QRect cell(0, 0, 120, 20);
    for (int row = 0; row < int(std::size(rows)); ++row) {
        SCOPED_TRACE(rows[row].name);
        DeviceList& list = form->deviceList();
        EXPECT_EQ(list.cellLook(row, ListColumn::DeviceName).text, QString::fromUtf8(rows[row].nameCell));
        const DeviceList::CellLook lastPing = list.cellLook(row, ListColumn::LastPing);
        EXPECT_EQ(lastPing.text, QString::fromUtf8(rows[row].lastPingCell));
        EXPECT_EQ(lastPing.unreachable, rows[row].unreachable);
        QImage image(cell.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        form->GridDrawColumnCell(painter, cell, row, ListColumns::index(ListColumn::LastPing), false);
        painter.end();
        EXPECT_EQ(QColor(image.pixel(cell.width() - 1, 0)) == sky, rows[row].unreachable);
    }
    saveScreenshot(form.get(), QStringLiteral("alert-tab-parents.png"));

    // A role tab lists the same devices in its own order, each as it is.
    chooseTab(QStringLiteral("Network"));
    // On the Network tab the second row carries no behind text, although the same devices are
    // listed there.
    EXPECT_EQ(form->deviceList().cellLook(1, ListColumn::LastPing).text, QString());
}

} // namespace
