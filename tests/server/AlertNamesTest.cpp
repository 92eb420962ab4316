// The names an alert carries, read from the inventory after the pass, on both engines.
#include "server/AlertNames.h"

#include "tests/support/Devices.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

using Devices::Device;

namespace
{

class AlertNamesTest : public ::testing::TestWithParam<DbEngine>
{
};

INSTANTIATE_TEST_SUITE_P(
    Engines, AlertNamesTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

// Each change gets its own device's names; NULL reads as empty, and a device deleted meanwhile
// keeps its address alone.
TEST_P(AlertNamesTest, EachChangeGetsItsDevicesNames)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const int named = Devices::insert(db,
        Device {.address = QStringLiteral("10.0.0.1"),
            .name = QStringLiteral("core switch"),
            .site = QStringLiteral("Site A"),
            .role = QStringLiteral("Switch")});
    const int bare = Devices::insert(
        db, Device {.address = QStringLiteral("10.0.0.2"), .name = QStringLiteral("spare")});
    QList<AlertChange> changes(3);
    changes[0].key = bare;
    changes[1].key = named;
    changes[2].key = named + bare + 100;
    changes[2].address = QStringLiteral("10.0.0.3");

    nameAlertDevices(db, changes);

    const auto names = [](const AlertChange& change) {
        return QStringList {change.device, change.site, change.role};
    };
    EXPECT_EQ(names(changes[0]), QStringList({QStringLiteral("spare"), QString(), QString()}));
    EXPECT_EQ(names(changes[1]),
        QStringList({QStringLiteral("core switch"), QStringLiteral("Site A"), QStringLiteral("Switch")}));
    EXPECT_EQ(names(changes[2]), QStringList({QString(), QString(), QString()}));
    EXPECT_EQ(changes[2].address, QStringLiteral("10.0.0.3"));
}

} // namespace
