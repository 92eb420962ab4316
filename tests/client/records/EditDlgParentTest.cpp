// The Parent choice of the edit dialog: the other devices, without those behind the shown one (a
// circle); chosen and saved as vigilo-admin would set it; "(none)" takes it away.
#include "tests/client/records/EditDlgFixture.h"

#include "inventory/DeviceParents.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

namespace
{

using EditDlgParentTest = EditDlgFixture;

QStringList choices(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

TEST_P(EditDlgParentTest, OffersTheDevicesThatCloseNoCircleAndSavesTheChoice)
{
    const auto add = [&](const QString& address, const QString& name) {
        return Devices::insert(db(), {.address = address, .pingInterval = 0, .name = name});
    };
    const int router = add(u"10.0.0.1"_s, u"router"_s);
    const int switched = add(u"10.0.0.2"_s, u"switch"_s);
    const int host = add(u"10.0.0.3"_s, u"host"_s);
    ASSERT_EQ(DeviceParents::set(db(), host, u"10.0.0.2"_s), QString());
    auto dialog = newDialog();
    dialog->LoadRecord(switched);
    show(dialog.get());
    auto* combo = child<QComboBox>(dialog.get(), "ParentCombo");
    const QString routerAddress = u"10.0.0.1"_s;
    // Neither the switch itself nor the host behind it.
    EXPECT_EQ(choices(combo), QStringList({u"(none)"_s, routerAddress + u"  router"_s}));
    EXPECT_EQ(combo->currentIndex(), 0);

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_TRUE(dialog->modified());
    click(dialog.get(), "SaveButton");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(DeviceParents::parentOf(db(), switched), routerAddress);

    // The router's choices now leave out the switch and the host behind it.
    auto other = newDialog();
    other->LoadRecord(router);
    EXPECT_EQ(choices(child<QComboBox>(other.get(), "ParentCombo")), QStringList({u"(none)"_s}));

    // The router's address changed in its dialog: the switch follows it.
    show(other.get());
    type(other.get(), "IPEdit", u"10.0.0.11"_s);
    click(other.get(), "SaveButton");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(DeviceParents::parentOf(db(), switched), u"10.0.0.11"_s);

    QTest::keyClick(combo, Qt::Key_Up);
    click(dialog.get(), "SaveButton");
    EXPECT_EQ(DeviceParents::parentOf(db(), switched), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Engines, EditDlgParentTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace
