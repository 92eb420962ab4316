// The device store without its dialog, on both engines: what a save writes, and a device deleted
// by another user meanwhile.
#include "client/records/DeviceStore.h"

#include "inventory/DayCount.h"
#include "inventory/DeviceImport.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "tests/support/Devices.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

namespace
{

// The only device's columns but its key, as "column=value" (NULL shown as <null>).
QStringList onlyDevice(DbConnection& db)
{
    // The columns are listed by name and the key AutoInc is left out, so two rows with different
    // keys compare equal when everything else matches. The list also fixes the order of the
    // output.
    const QStringList columns {QStringLiteral("IPAddress"), QStringLiteral("IPValue"),
        QStringLiteral("DeviceName"), QStringLiteral("SiteName"), QStringLiteral("Role"),
        QStringLiteral("ServiceProgram"), QStringLiteral("Parametres"), QStringLiteral("PingInterval"),
        QStringLiteral("AcceptSlow"), QStringLiteral("CreatedBy"), QStringLiteral("CreatedDate"),
        QStringLiteral("ModifiedBy"), QStringLiteral("ModifiedDate"), QStringLiteral("NextPing"),
        QStringLiteral("PingedAt"), QStringLiteral("LastPing")};
    DbRows stored = db.run(QStringLiteral("select * from AssetList"));
    QStringList values;
    // With no row the list is empty, which can never equal a saved device's list.
    if (!stored.next())
        return values;
    for (const QString& column : columns)
        values.append(column + u'='
            + (stored.value(column).isNull() ? QStringLiteral("<null>") : stored.value(column).toString()));
    // A second row fails the test, but the first row's values are still returned.
    EXPECT_FALSE(stored.next()) << "one device only";
    return values;
}

class DeviceStoreTest : public ::testing::TestWithParam<DbEngine>
{
};

TEST_P(DeviceStoreTest, SavesNewAndChangedDevicesAndSaysWhenOneIsGone)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    DbQuery rows(&db);
    DeviceStore store(db, rows);

    DeviceFields fields;
    fields.address = QStringLiteral("10.1.2.3");
    fields.deviceName = QStringLiteral("Printer 'north'");
    fields.siteName = QStringLiteral("   ");
    fields.role = QStringLiteral("Printers");
    fields.pingInterval = 120;
    const double created = 45306.5;
    // Key 0 asks for a new device; the returned key is the new row's AutoInc and must be positive.
    const int key = store.save(0, fields, QStringLiteral("ann"), created);
    ASSERT_GT(key, 0);

    // The server has written its columns meanwhile: a later save keeps them.
    db.execute(QStringLiteral("update AssetList set LastPing = 45306.75 where AutoInc = ?"), {key});
    fields.acceptSlow = true;
    fields.siteName = QStringLiteral("Office");
    // Saving under the existing key returns that same key. The user and date given here must land
    // in the Modified columns, while the Created columns keep the first save's values.
    EXPECT_EQ(store.save(key, fields, QStringLiteral("bob"), created + 1), key);

    DbRows row
        = db.run(QStringLiteral("select IPValue, DeviceName, SiteName, Role, ServiceProgram, CreatedBy, "
                                "CreatedDate, ModifiedBy, ModifiedDate, AcceptSlow, LastPing "
                                "from AssetList where AutoInc = ?"),
            {key});
    ASSERT_TRUE(row.next());
    // IPValue is the address as a number: 10·16777216 + 1·65536 + 2·256 + 3 = 167838211.
    EXPECT_EQ(row.value(0).toDouble(), 167838211.0);
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("Printer 'north'"));
    EXPECT_EQ(row.value(2).toString(), QStringLiteral("Office"));
    EXPECT_EQ(row.value(3).toString(), QStringLiteral("Printers"));
    EXPECT_TRUE(row.value(4).isNull()) << "a blank text is stored as NULL";
    EXPECT_EQ(row.value(5).toString(), QStringLiteral("ann"));
    EXPECT_EQ(row.value(6).toDouble(), created);
    EXPECT_EQ(row.value(7).toString(), QStringLiteral("bob"));
    EXPECT_EQ(row.value(8).toDouble(), created + 1);
    // acceptSlow set to true is stored as 1.
    EXPECT_EQ(row.value(9).toInt(), 1);
    // LastPing must still hold the value written between the saves, since the second save leaves
    // it alone.
    EXPECT_EQ(row.value(10).toDouble(), 45306.75);
    row.finish();

    db.execute(QStringLiteral("delete from AssetList where AutoInc = ?"), {key});
    try {
        // Saving under a key whose row is gone must throw DbError rather than insert; the count
        // below confirms that no row came back.
        store.save(key, fields, QStringLiteral("bob"), created + 2);
        FAIL() << "a deleted device was saved";
    } catch (const DbError& error) {
        EXPECT_TRUE(
            QString::fromUtf8(error.what())
                .startsWith(QStringLiteral("This device has been deleted by another user in the meantime")))
            << error.what();
    }
    EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from AssetList")), 0);
}

// A device file goes through the same fields and rules: a device imported is stored exactly as the
// same device saved in the dialog.
TEST_P(DeviceStoreTest, AnImportedDeviceIsStoredAsTheDialogStoresIt)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    DbQuery rows(&db);
    DeviceFields fields;
    fields.address = QStringLiteral("255.255.255.255");
    // The spaces around the name and the blank site must be treated the same way by the store and
    // by the import, whatever that treatment is.
    fields.deviceName = QStringLiteral(" Edge ");
    fields.siteName = QStringLiteral("  ");
    fields.role = QStringLiteral("Core");
    fields.parametres = QStringLiteral("-x");
    fields.pingInterval = 900;
    fields.acceptSlow = true;
    // The user and date match those passed to import.apply below, so the created stamps of both
    // rows can be equal.
    DeviceStore(db, rows).save(0, fields, QStringLiteral("ann"), 46300.5);
    const QStringList saved = onlyDevice(db);
    // Clearing the table makes the imported device the only one again, which onlyDevice needs.
    db.execute(QStringLiteral("delete from AssetList"));

    DeviceImport import(db,
        "DeviceName,IPAddress,SiteName,Role,ServiceProgram,Parametres,PingInterval,AcceptSlow\n"
        "\" Edge \",255.255.255.255,  ,Core,,-x,900,1\n",
        false);
    // When the import reports problems, the failure message shows the first one's text.
    ASSERT_TRUE(import.problems().isEmpty()) << import.problems().constFirst().text().toStdString();
    import.apply(QStringLiteral("ann"), 46300.5);
    // Every column but the key of the imported row must equal the saved row's columns.
    EXPECT_EQ(onlyDevice(db), saved);
}

// One instance for each engine that TempInventory::engines() lists, each named by engineName.
INSTANTIATE_TEST_SUITE_P(
    Engines, DeviceStoreTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace
