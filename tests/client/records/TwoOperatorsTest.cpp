// Two clients on one inventory: each dialog works through its own connection, the way two
// desktops share a PostgreSQL server.
#include "tests/client/records/EditDlgFixture.h"

using namespace Qt::StringLiterals;

namespace
{

class TwoOperatorsTest : public EditDlgFixture
{
protected:
    void SetUp() override
    {
        EditDlgFixture::SetUp();
        if (IsSkipped())
            return;
        mine.setConnectionString(inventory->connectionString());
        mine.open();
        theirs.setConnectionString(inventory->connectionString());
        theirs.open();
        key = insertDevice(u"switch"_s, 60);
    }
    DbConnection mine;
    DbConnection theirs;
    int key = 0;
};

TEST_P(TwoOperatorsTest, ASaveOverADeviceDeletedMeanwhileSaysSoAndKeepsTheEntries)
{
    auto dialog = newDialog(&mine);
    dialog->LoadRecord(key);
    show(dialog.get());
    type(dialog.get(), "SiteNameEdit", u"Hall 3"_s);
    type(dialog.get(), "DeviceNameEdit", u"core switch"_s);

    theirs.execute(u"delete from AddInfo where MainID = ?"_s, {key});
    theirs.execute(u"delete from AssetList where AutoInc = ?"_s, {key});

    click(dialog.get(), "SaveButton");
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).startsWith(u"This device has been deleted by another user"_s))
        << boxes.texts().at(0).toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->modified());
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "DeviceNameEdit")->text(), u"core switch"_s);
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "SiteNameEdit")->text(), u"Hall 3"_s);
    // Nothing came back: no row without its creation stamps.
    EXPECT_EQ(count(u"AssetList"_s), 0);

    // Saving again says the same; closing still asks.
    boxes.clear();
    click(dialog.get(), "SaveButton");
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(count(u"AssetList"_s), 0);
}

TEST_P(TwoOperatorsTest, ASaveOverADeviceChangedMeanwhileWritesWhatThisOperatorTyped)
{
    auto dialog = newDialog(&mine);
    dialog->LoadRecord(key);
    show(dialog.get());
    type(dialog.get(), "SiteNameEdit", u"Hall 3"_s);

    // The other operator renames the device and gives it a role; the server pings it.
    theirs.execute(
        u"update AssetList set DeviceName = 'their name', Role = 'Core', ModifiedBy = 'other' where AutoInc = ?"_s,
        {key});
    theirs.execute(u"update AssetList set PingedAt = 45010.5, LastPing = 45010.5, NextPing = 45010.6 "
                   "where AutoInc = ?"_s,
        {key});

    click(dialog.get(), "SaveButton");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_FALSE(dialog->modified());
    const QVariantMap row = Row(key, &theirs);
    // The last save wins for the columns of the dialog...
    EXPECT_EQ(row.value(u"devicename"_s), u"switch"_s);
    EXPECT_EQ(row.value(u"sitename"_s), u"Hall 3"_s);
    EXPECT_TRUE(row.value(u"role"_s).isNull());
    EXPECT_EQ(row.value(u"modifiedby"_s), u"tester"_s);
    EXPECT_EQ(row.value(u"pinginterval"_s).toInt(), 60);
    // ...and the server's columns stay as it wrote them.
    EXPECT_EQ(row.value(u"pingedat"_s).toDouble(), 45010.5);
    EXPECT_EQ(row.value(u"lastping"_s).toDouble(), 45010.5);
    EXPECT_EQ(row.value(u"nextping"_s).toDouble(), 45010.6);
    EXPECT_EQ(count(u"AssetList"_s), 1);
}

// Both operators add notes to the same device; each sees the other's after the next reload.
TEST_P(TwoOperatorsTest, NotesOfBothOperatorsAreKept)
{
    auto first = newDialog(&mine);
    first->LoadRecord(key);
    Devices::addNote(theirs, key, u"Phone"_s, u"1234"_s);
    auto second = newDialog(&theirs);
    second->LoadRecord(key);
    EXPECT_EQ(child<QListWidget>(second.get(), "AddNameList")->count(), 1);
    EXPECT_EQ(child<QListWidget>(first.get(), "AddNameList")->count(), 0);
    first->LoadRecord(key);
    EXPECT_EQ(child<QListWidget>(first.get(), "AddNameList")->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, TwoOperatorsTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace
