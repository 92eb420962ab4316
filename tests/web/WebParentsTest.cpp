// The web view of devices behind a parent that is down: read from the inventory on both engines,
// listed under their parent on the status page, said in the JSON and the metrics; an inventory
// without parents gives the texts it always gave.
#include "inventory/DayCount.h"
#include "inventory/DeviceParents.h"
#include "tests/support/Devices.h"
#include "tests/support/TempInventory.h"
#include "web/MetricsText.h"
#include "web/StatusPage.h"
#include "web/WebDevice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace
{

class WebParentsTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    // Each instance runs once for an engine from TempInventory::engines();
    // SKIP_UNLESS_ENGINE_AVAILABLE skips the run when that engine cannot be used here, so one
    // missing engine does not fail the suite.
    void SetUp() override { SKIP_UNLESS_ENGINE_AVAILABLE(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(
    Engines, WebParentsTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

TEST_P(WebParentsTest, UnreachableDevicesHangUnderTheirParentInEveryText)
{
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const double now = nowDayCount();
    // An hour behind now. Devices whose last ping is this old, though pinged at now, are the ones
    // the alert list shows; Camera's last ping is now, so it answers.
    const double red = addSeconds(now, -3600);
    // Returns the id Devices::insert gives back, which DeviceParents::set needs for the children
    // below.
    const auto add = [&](const char* address, const char* name, double lastPing) {
        return Devices::insert(db,
            {.address = QString::fromLatin1(address),
                .lastPing = lastPing,
                .name = QString::fromLatin1(name),
                .pingedAt = now});
    };
    add("10.0.0.1", "Router", red);
    const int phone = add("10.0.0.2", "Phone", red);
    add("10.0.0.5", "Printer", red);
    const int camera = add("10.0.0.7", "Camera", now);
    const int switched = add("10.0.0.9", "Switch", red);
    // Phone, Camera and Switch get Router's address as their parent. Router and Printer get none.
    // An empty returned string is the success the assertion expects.
    for (const int child : {phone, camera, switched})
        ASSERT_EQ(DeviceParents::set(db, child, QStringLiteral("10.0.0.1")), QString());
    const QList<WebDevice> devices = readWebDevices(db);

    const QString page = QString::fromUtf8(statusPage(devices, {}, QStringLiteral("host"), {}));
    // Only the alert section is searched: from its opening tag to the first closing section tag
    // after it.
    const qsizetype alert = page.indexOf(QStringLiteral("<section id=\"alert\">"));
    const qsizetype end = page.indexOf(QStringLiteral("</section>"), alert);
    const QString alerts = page.mid(alert, end - alert);
    QList<qsizetype> at;
    // Router comes first and its unreachable children follow it, so Switch is placed before
    // Printer even though Printer was added earlier. A missing name yields -1; after a found one
    // this breaks the sort, and as the first one at.first() >= 0 catches it.
    for (const char* name : {">Router<", "Phone<", "Switch<", ">Printer<"})
        at << alerts.indexOf(QString::fromLatin1(name));
    EXPECT_TRUE(std::is_sorted(at.cbegin(), at.cend()) && at.first() >= 0) << alerts.toStdString();
    // Exactly two: Phone and Switch. Camera has the same parent but answers, so it is not in the
    // alert list at all.
    EXPECT_EQ(alerts.count(QStringLiteral("<td class=\"behind\">behind Router</td>")), 2)
        << alerts.toStdString();
    EXPECT_FALSE(alerts.contains(QStringLiteral("Camera")));

    const QJsonArray json = QJsonDocument::fromJson(devicesJson(devices, {}, QStringLiteral("host")))
                                .object()
                                .value(QStringLiteral("devices"))
                                .toArray();
    QStringList behind;
    for (const QJsonValue& device : json)
        behind << device.toObject().value(QStringLiteral("name")).toString() + u'>'
                + device.toObject().value(QStringLiteral("behind")).toString();
    // The JSON keeps the order of insertion. "behind" is empty for devices without a parent, and
    // also for Camera, which has a parent but answers.
    EXPECT_EQ(behind,
        QStringList({QStringLiteral("Router>"), QStringLiteral("Phone>Router"), QStringLiteral("Printer>"),
            QStringLiteral("Camera>"), QStringLiteral("Switch>Router")}));

    const QString metrics = QString::fromUtf8(metricsText(devices, {}));
    EXPECT_TRUE(metrics.contains(QStringLiteral("vigilo_device_unreachable{address=\"10.0.0.2\",name="
                                                "\"Phone\",site=\"\",role=\"\",parent=\"Router\"} 1\n")))
        << metrics.toStdString();
    // Only the two unreachable children get this series; its labels end with the parent's name.
    EXPECT_EQ(metrics.count(QStringLiteral("vigilo_device_unreachable{")), 2);

    // Without the parents the same inventory reads as one without the table ever did.
    db.execute(QStringLiteral("delete from DeviceParents"));
    // Read again, because the earlier devices list still carries the parent links.
    const QList<WebDevice> plain = readWebDevices(db);
    EXPECT_FALSE(QString::fromUtf8(metricsText(plain, {})).contains(QStringLiteral("unreachable")));
    EXPECT_FALSE(QString::fromUtf8(statusPage(plain, {}, QStringLiteral("host"), {}))
                     .contains(QStringLiteral("class=\"behind\"")));
}

} // namespace
