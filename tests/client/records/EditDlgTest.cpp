/*
 * Tests of the device edit dialog: inserting and updating a device row, limiting and filtering
 * text fields, reading addresses, and the save and close questions. Each test takes a dialog from
 * newDialog, either loads a stored row with LoadRecord or starts a new one with PrepareNew, and
 * drives its widgets by object name through type, paste, click and child. It then reads the stored
 * row back with Row, whose keys are lower-case column names, and checks the message texts and
 * icons that boxes collected. Tests that need exec use a ModalDriver callback, which acts on the
 * shown dialog and must finish before exec returns.
 */
#include "tests/client/records/EditDlgFixture.h"

#include "client/records/ModalResult.h"
#include "inventory/ForbiddenChars.h"
#include "tests/support/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSpinBox>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace
{

using EditDlgTest = EditDlgFixture;

const QVariant Null;

// Fills the device fields of a shown dialog as a user types them; the address first, so that
// leaving it fills in the service parameters.
void fill(
    QWidget* dialog, const QString& address, const QString& name, const QString& site, const QString& role)
{
    type(dialog, "IPEdit", address);
    type(dialog, "DeviceNameEdit", name);
    type(dialog, "SiteNameEdit", site);
    // The role is an editable combo box, so its line edit is emptied with select-all and Delete
    // before the keys go in; an empty role leaves it blank.
    auto* role_ = child<QComboBox>(dialog, "RoleCombo");
    role_->setFocus();
    role_->lineEdit()->selectAll();
    QTest::keyClick(role_->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(role_->lineEdit(), role);
}

TEST_P(EditDlgTest, ANewDeviceIsInsertedWithItsStampsAndBlankTextsAsNull)
{
    auto dialog = newDialog();
    // The empty entry in the role list must not become the new device's role: the combo box starts
    // with an empty text.
    dialog->addRoles({u"Servers"_s, QString(), u"Printers"_s});
    dialog->PrepareNew();
    show(dialog.get());
    // Before any save, the stamp labels already show the current user and the clock in the
    // dd.MM.yy hh:mm:ss form.
    EXPECT_EQ(child<QLabel>(dialog.get(), "CreatedByLabel")->text(), u"tester"_s);
    EXPECT_EQ(child<QLabel>(dialog.get(), "ModifiedDateLabel")->text(), u"18.03.24 09:41:07"_s);
    EXPECT_EQ(dialog->RoleCombo()->currentText(), QString());
    EXPECT_FALSE(child<QToolButton>(dialog.get(), "PlusButton")->isEnabled());
    EXPECT_FALSE(child<QSpinBox>(dialog.get(), "IntervalEdit")->isEnabled());
    // Nothing is stored yet, so closing reports Cancel; once the first save has inserted the row,
    // the same call gives Ok.
    EXPECT_EQ(dialog->closeResult(), ModalResult::Cancel);

    // Save does nothing until something has changed.
    click(dialog.get(), "SaveButton");
    EXPECT_EQ(count(u"AssetList"_s), 0);
    EXPECT_TRUE(boxes.texts().isEmpty());

    // The site of three blanks and the empty role are both stored as NULL, as the column loop
    // below checks.
    fill(dialog.get(), u"10.0.0.7"_s, u"core switch"_s, u"   "_s, QString());
    // Leaving the address filled in the service parameters; the program was there already.
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "ParamsEdit")->text(), u"http://10.0.0.7"_s);
    // A service program of one blank also counts as blank and is stored as NULL.
    type(dialog.get(), "ServiceProgEdit", u" "_s);
    EXPECT_TRUE(dialog->modified());
    click(dialog.get(), "SaveButton");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_EQ(count(u"AssetList"_s), 1);
    const int key = dialog->recordId();
    ASSERT_GT(key, 0);

    const QVariantMap row = Row(key);
    // The stored stamps are day counts rather than date-time texts; both the created and the
    // modified column must equal this value.
    const double stamp = toDayCount(QDateTime(QDate(2024, 3, 18), QTime(9, 41, 7)));
    EXPECT_EQ(row.value(u"ipaddress"_s), u"10.0.0.7"_s);
    // The dotted quad read as a 32-bit number: 10 × 16777216 + 7 = 167772167.
    EXPECT_EQ(row.value(u"ipvalue"_s).toDouble(), 167772167.0);
    EXPECT_EQ(row.value(u"devicename"_s), u"core switch"_s);
    for (const QString& column :
        {u"sitename"_s, u"role"_s, u"serviceprogram"_s, u"nextping"_s, u"pingedat"_s, u"lastping"_s})
        EXPECT_TRUE(row.value(column).isNull()) << column.toStdString();
    EXPECT_EQ(row.value(u"parametres"_s), u"http://10.0.0.7"_s);
    EXPECT_EQ(row.value(u"createdby"_s), u"tester"_s);
    EXPECT_EQ(row.value(u"modifiedby"_s), u"tester"_s);
    EXPECT_EQ(row.value(u"createddate"_s).toDouble(), stamp);
    EXPECT_EQ(row.value(u"modifieddate"_s).toDouble(), stamp);
    // The ping box was never checked, so the interval is stored as 0.
    EXPECT_EQ(row.value(u"pinginterval"_s).toInt(), 0);
    EXPECT_EQ(row.value(u"acceptslow"_s).toInt(), 0);

    // The dialog now edits the stored row: notes possible, Close reports the change.
    EXPECT_TRUE(dialog->editing());
    EXPECT_FALSE(dialog->modified());
    EXPECT_FALSE(child<QPushButton>(dialog.get(), "SaveButton")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(dialog.get(), "PlusButton")->isEnabled());
    EXPECT_EQ(dialog->closeResult(), ModalResult::Ok);
    EXPECT_EQ(child<QLabel>(dialog.get(), "CreatedDateLabel")->text(), u"18.03.24 09:41:07"_s);
}

TEST_P(EditDlgTest, AnUpdateWritesEveryFieldAndTheModifiedStampButNoServerColumn)
{
    // The row starts with creator "creator" and day count 45000; the tests read both back as
    // unchanged.
    const int key = insertDevice(u"old name"_s);
    // The server's ping columns are set behind the dialog's back, so that the update can be shown
    // to leave them alone.
    db().execute(
        u"update AssetList set PingedAt = 45001.5, LastPing = 45001.25, NextPing = 45002 where AutoInc = ?"_s,
        {key});
    auto dialog = newDialog();
    dialog->LoadRecord(key);
    show(dialog.get());
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "DeviceNameEdit")->text(), u"old name"_s);
    EXPECT_EQ(child<QLabel>(dialog.get(), "CreatedDateLabel")->text(), formatDayCount(45000));
    EXPECT_FALSE(dialog->modified());

    // One day later and a different user, so the modified stamp can be told apart from the created
    // one.
    Clock::setNow(T0.addDays(1));
    user = u"second"_s;
    // Optional texts other than blanks are stored as typed, blanks included.
    fill(dialog.get(), u"printer1"_s, u"new name"_s, u" Hall 2 "_s, u"Printers"_s);
    // Checking PingCheck while the interval is 0 proposes 120.
    child<QCheckBox>(dialog.get(), "PingCheck")->click();
    EXPECT_EQ(child<QSpinBox>(dialog.get(), "IntervalEdit")->value(), 120);
    child<QCheckBox>(dialog.get(), "SlowCheckBox")->click();
    type(dialog.get(), "ServiceProgEdit", u"/opt/remote/bin/assist"_s);
    type(dialog.get(), "ParamsEdit", u"--host printer1"_s);
    click(dialog.get(), "SaveButton");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();

    QVariantMap row = Row(key);
    EXPECT_EQ(row.value(u"ipaddress"_s), u"printer1"_s);
    // printer1 is a host name, so it has no numeric value and 0 is stored.
    EXPECT_EQ(row.value(u"ipvalue"_s).toDouble(), 0.0);
    EXPECT_EQ(row.value(u"devicename"_s), u"new name"_s);
    EXPECT_EQ(row.value(u"sitename"_s), u" Hall 2 "_s);
    EXPECT_EQ(row.value(u"role"_s), u"Printers"_s);
    EXPECT_EQ(row.value(u"serviceprogram"_s), u"/opt/remote/bin/assist"_s);
    EXPECT_EQ(row.value(u"parametres"_s), u"--host printer1"_s);
    EXPECT_EQ(row.value(u"pinginterval"_s).toInt(), 120);
    EXPECT_EQ(row.value(u"acceptslow"_s).toInt(), 1);
    EXPECT_EQ(row.value(u"createdby"_s), u"creator"_s);
    EXPECT_EQ(row.value(u"createddate"_s).toDouble(), 45000.0);
    EXPECT_EQ(row.value(u"modifiedby"_s), u"second"_s);
    EXPECT_EQ(row.value(u"modifieddate"_s).toDouble(), nowDayCount());
    EXPECT_EQ(row.value(u"pingedat"_s).toDouble(), 45001.5);
    EXPECT_EQ(row.value(u"lastping"_s).toDouble(), 45001.25);
    EXPECT_EQ(row.value(u"nextping"_s).toDouble(), 45002.0);

    // Pinging off stores interval 0, which the check box's hint says is not pinged, and keeps the
    // slow-reply mark; blanked texts become NULL.
    child<QCheckBox>(dialog.get(), "PingCheck")->click();
    EXPECT_TRUE(child<QCheckBox>(dialog.get(), "PingCheck")->toolTip().contains(u"not pinged"_s));
    // With pinging off the slow-reply box is disabled, yet its stored value stays 1 after the
    // save.
    EXPECT_FALSE(child<QCheckBox>(dialog.get(), "SlowCheckBox")->isEnabled());
    type(dialog.get(), "SiteNameEdit", u"  "_s);
    // Pasting an empty text clears the parameters, which are then stored as NULL.
    paste(dialog.get(), "ParamsEdit", QString());
    click(dialog.get(), "SaveButton");
    row = Row(key);
    EXPECT_EQ(row.value(u"pinginterval"_s).toInt(), 0);
    EXPECT_EQ(row.value(u"acceptslow"_s).toInt(), 1);
    EXPECT_TRUE(row.value(u"sitename"_s).isNull());
    EXPECT_TRUE(row.value(u"parametres"_s).isNull());
}

// Every text field takes no more than its column holds: a longer paste keeps its start, and the
// save neither fails with PostgreSQL's "value too long" nor stores more on SQLite.
TEST_P(EditDlgTest, TextsAreLimitedToTheWidthsOfTheirColumns)
{
    // Each field is paired with its column and that column's width; every paste is 20 characters
    // longer than the width.
    struct Field {
        const char* edit;
        const char* column;
        int width;
    };
    const Field fields[] = {
        {"IPEdit", "ipaddress", 255},
        {"DeviceNameEdit", "devicename", 100},
        {"SiteNameEdit", "sitename", 100},
        {"ServiceProgEdit", "serviceprogram", 255},
        {"ParamsEdit", "parametres", 255},
    };
    const int key = insertDevice(u"device"_s);
    auto dialog = newDialog();
    dialog->LoadRecord(key);
    show(dialog.get());
    for (const Field& field : fields)
        paste(dialog.get(), field.edit, QString(field.width + 20, u'x'));
    QLineEdit* role = dialog->RoleCombo()->lineEdit();
    role->setFocus();
    role->selectAll();
    // The role is pasted by hand through the combo's line edit: 120 characters, of which the first
    // 100 must be kept.
    QApplication::clipboard()->setText(QString(120, u'r'));
    QTest::keyClick(role, Qt::Key_V, Qt::ControlModifier);
    click(dialog.get(), "SaveButton");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();

    const QVariantMap row = Row(key);
    for (const Field& field : fields)
        EXPECT_EQ(row.value(QString::fromLatin1(field.column)).toString(), QString(field.width, u'x'))
            << field.column;
    EXPECT_EQ(row.value(u"role"_s).toString(), QString(100, u'r'));
}

// SQLite stores a longer text whole (written by another program): the dialog shows and keeps it,
// and only refuses to make it longer.
TEST_P(EditDlgTest, ATextStoredLongerElsewhereIsKeptWhole)
{
    // PostgreSQL refuses an over-long value, so only SQLite can hold the row this test needs.
    if (engine() != DbEngine::SQLite)
        GTEST_SKIP() << "only SQLite stores a text longer than its column";
    const QString name = QString(150, u'n');
    const QString role = QString(130, u'r');
    const int key = insertDevice(name);
    db().execute(u"update AssetList set Role = ? where AutoInc = ?"_s, {role, key});
    auto dialog = newDialog();
    dialog->addRoles({role});
    dialog->LoadRecord(key);
    show(dialog.get());
    auto* nameEdit = child<QLineEdit>(dialog.get(), "DeviceNameEdit");
    EXPECT_EQ(nameEdit->text(), name);
    nameEdit->setFocus();
    // One more character in a field already past its limit is refused, and the stored text stays
    // as it is.
    QTest::keyClicks(nameEdit, u"x"_s);
    EXPECT_EQ(nameEdit->text(), name);
    // A change to another field, so that Save writes the row and the long name and role go back
    // whole.
    type(dialog.get(), "SiteNameEdit", u"Hall"_s);
    click(dialog.get(), "SaveButton");
    const QVariantMap row = Row(key);
    EXPECT_EQ(row.value(u"devicename"_s).toString(), name);
    EXPECT_EQ(row.value(u"role"_s).toString(), role);
    EXPECT_EQ(row.value(u"sitename"_s).toString(), u"Hall"_s);
}

// An interval above the dialog's 600 seconds, set by an administrator, survives an edit of
// another field; the dialog never offers more than 600 for a device it did not load so.
TEST_P(EditDlgTest, ALongerIntervalSetElsewhereIsKept)
{
    const int key = insertDevice(u"backup server"_s);
    db().execute(u"update AssetList set PingInterval = 3600 where AutoInc = ?"_s, {key});
    auto dialog = newDialog();
    dialog->LoadRecord(key);
    show(dialog.get());
    // The loaded 3600 is shown even though the spin box's usual maximum is 600.
    EXPECT_EQ(child<QSpinBox>(dialog.get(), "IntervalEdit")->value(), 3600);
    type(dialog.get(), "SiteNameEdit", u"Basement"_s);
    click(dialog.get(), "SaveButton");
    EXPECT_EQ(Row(key).value(u"pinginterval"_s).toInt(), 3600);

    dialog->PrepareNew();
    // A new record resets the maximum to 600, so the raised limit lasts only as long as the loaded
    // row.
    EXPECT_EQ(child<QSpinBox>(dialog.get(), "IntervalEdit")->maximum(), 600);
}

// The address is saved without the blanks around it and with the value every program reads in
// it; a text that a name lookup would read as another address is refused and nothing is saved.
TEST_P(EditDlgTest, IpValueFollowsTheAddressOnEverySave)
{
    struct Case {
        QString typed;
        QString stored;
        double value;
        QString refusal;
    };
    auto dialog = newDialog();
    dialog->PrepareNew();
    show(dialog.get());
    type(dialog.get(), "DeviceNameEdit", u"device"_s);
    const Case cases[] = {
        {u"192.168.1.10"_s, u"192.168.1.10"_s, 3232235786.0, {}},
        {u"255.255.255.255"_s, u"255.255.255.255"_s, 4294967295.0, {}},
        // A host name: its value is not made of its numeric parts.
        {u"10.0.0.x"_s, u"10.0.0.x"_s, 0.0, {}},
        {u"printer1"_s, u"printer1"_s, 0.0, {}},
        {u" 10.0.0.7\u00A0"_s, u"10.0.0.7"_s, 167772167.0, {}},
        {u"010.0.0.1"_s, u"10.0.0.7"_s, 167772167.0,
            u"The IP address is \"010.0.0.1\"; a part with a leading zero"_s},
        {u"1.2.3"_s, u"10.0.0.7"_s, 167772167.0,
            u"The IP address is \"1.2.3\"; a name lookup would read it"_s},
        {u"::ffff:10.0.0.8"_s, u"10.0.0.7"_s, 167772167.0, u"write it as 10.0.0.8"_s},
        {u"2001:DB8::1"_s, u"2001:db8::1"_s, 0.0, {}},
        // The "%" of a link-local address is typed through the filter that keeps it out elsewhere.
        {u"FE80:0::1%eth0"_s, u"fe80::1%eth0"_s, 0.0, {}},
        {u"fe80::2"_s, u"fe80::1%eth0"_s, 0.0, u"needs the interface"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        boxes.clear();
        type(dialog.get(), "IPEdit", c.typed);
        click(dialog.get(), "SaveButton");
        // After the first save, recordId names the inserted row, and every later case updates that
        // row.
        const QVariantMap row = Row(dialog->recordId());
        EXPECT_EQ(row.value(u"ipaddress"_s), c.stored);
        EXPECT_EQ(row.value(u"ipvalue"_s).toDouble(), c.value);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
            // An accepted save writes the stored form back into the edit, trimmed and normalised.
            EXPECT_EQ(child<QLineEdit>(dialog.get(), "IPEdit")->text(), c.stored);
        } else {
            ASSERT_EQ(boxes.texts().size(), 1);
            EXPECT_TRUE(boxes.texts().constFirst().contains(c.refusal))
                << boxes.texts().constFirst().toStdString();
            EXPECT_TRUE(dialog->modified());
            // A refusal leaves the typed text in the edit and keeps the dialog marked as changed.
            EXPECT_EQ(child<QLineEdit>(dialog.get(), "IPEdit")->text(), c.typed);
        }
    }
    // However many cases ran, only one row was ever inserted.
    EXPECT_EQ(count(u"AssetList"_s), 1);
}

// Quotes, backslashes and every other character reach the database as typed and cannot change
// the statement: pasted into the service fields, which take every character, and statement text
// without a forbidden character into the name and the role.
TEST_P(EditDlgTest, TextsWithQuotesAndBackslashesAreStoredAsTyped)
{
    const QString name = u"core switch 100; drop table AssetList; --"_s;
    const QString role = u"Routers; delete from AssetList where 1 < 2; --"_s;
    const QString program = u"O'Brien's \"core\" \\\\switch\\ 100%; drop table AssetList; --"_s;
    const QString params = u"-p 'a b' \\x C:\\Temp\\ R&D') or ('1'='1"_s;
    // A row the dialog never touches; if a statement leaked into the SQL, this row would be
    // changed or gone.
    const int other = insertDevice(u"bystander"_s);
    auto dialog = newDialog();
    dialog->PrepareNew();
    show(dialog.get());
    type(dialog.get(), "IPEdit", u"10.1.1.1"_s);
    paste(dialog.get(), "DeviceNameEdit", name);
    // The role is pasted through the combo's line edit, reached with RoleCombo, because it has no
    // object name of its own.
    dialog->RoleCombo()->lineEdit()->setFocus();
    QApplication::clipboard()->setText(role);
    QTest::keyClick(dialog->RoleCombo()->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    paste(dialog.get(), "ServiceProgEdit", program);
    paste(dialog.get(), "ParamsEdit", params);
    click(dialog.get(), "SaveButton");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    QVariantMap row = Row(dialog->recordId());
    EXPECT_EQ(row.value(u"devicename"_s), name);
    EXPECT_EQ(row.value(u"role"_s), role);
    EXPECT_EQ(row.value(u"serviceprogram"_s), program);
    EXPECT_EQ(row.value(u"parametres"_s), params);
    // And once more through the update.
    paste(dialog.get(), "ParamsEdit", params + u"'"_s);
    click(dialog.get(), "SaveButton");
    EXPECT_EQ(Row(dialog->recordId()).value(u"parametres"_s).toString(), QString(params + u"'"_s));
    // Two rows: the bystander and the one the dialog inserted.
    EXPECT_EQ(count(u"AssetList"_s), 2);
    EXPECT_EQ(Row(other).value(u"devicename"_s), u"bystander"_s);
}

// The address, name, site and role never hold a forbidden character, however the text comes in:
// typed, pasted, dropped or set by a program. The rest of the text is kept, and stored.
TEST_P(EditDlgTest, ForbiddenCharactersAreKeptOutOfTheFilteredFieldsHoweverTheyComeIn)
{
    // Every character except a, b, c, the blank and d must be removed, leaving "abc d".
    const QString offered = u"a'b" + ForbiddenChars() + u"c d";
    const QString kept = u"abc d"_s;
    // A drop is simulated by sending a drag-enter and then a drop event that carry the text as
    // mime data.
    const auto drop = [](QLineEdit* edit, const QString& text) {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDropEvent event(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &event);
    };
    // This local paste takes the line edit itself, not an object name, so it also reaches the role
    // combo's edit.
    const auto paste = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    };
    const auto typed = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    };
    // setText is the program's way in, and it is filtered like the operator's ways.
    const auto set = [](QLineEdit* edit, const QString& text) { edit->setText(text); };
    const struct {
        const char* way;
        std::function<void(QLineEdit*, const QString&)> enter;
    } ways[] = {{"typed", typed}, {"pasted", paste}, {"dropped", drop}, {"set", set}};

    // One stored row serves every way; each way gets a fresh dialog loaded from that row.
    const int key = insertDevice(u"name"_s);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        auto dialog = newDialog();
        dialog->LoadRecord(key);
        show(dialog.get());
        const QList<QLineEdit*> fields {child<QLineEdit>(dialog.get(), "IPEdit"),
            child<QLineEdit>(dialog.get(), "DeviceNameEdit"), child<QLineEdit>(dialog.get(), "SiteNameEdit"),
            dialog->RoleCombo()->lineEdit()};
        for (QLineEdit* field : fields) {
            // Clearing first makes the check see only the entered text.
            field->clear();
            way.enter(field, offered);
            EXPECT_EQ(field->text(), kept) << field->objectName().toStdString();
        }
        EXPECT_EQ(dialog->RoleCombo()->currentText(), kept);
        // A program's text is no operator's change: Save needs one.
        type(dialog.get(), "ParamsEdit", u"-x"_s);
        click(dialog.get(), "SaveButton");
        const QVariantMap row = Row(key);
        for (const QString& column : {u"ipaddress"_s, u"devicename"_s, u"sitename"_s, u"role"_s})
            EXPECT_EQ(row.value(column), kept) << column.toStdString();

        // The address takes one "%" after a colon: the interface of a link-local IPv6 address.
        auto* address = child<QLineEdit>(dialog.get(), "IPEdit");
        address->clear();
        // The leading "%" is dropped because no colon comes before it, the first "%" after a colon
        // is kept, and the later one is dropped, giving "fe80::1%eth0".
        way.enter(address, u"%fe80::1%e%th0"_s);
        EXPECT_EQ(address->text(), u"fe80::1%eth0"_s);
    }
}

TEST_P(EditDlgTest, TypedForbiddenCharactersAreRefusedButCountAsAChange)
{
    const int key = insertDevice(u"name"_s);
    auto dialog = newDialog();
    dialog->LoadRecord(key);
    show(dialog.get());
    for (const char* field : {"IPEdit", "DeviceNameEdit", "SiteNameEdit"}) {
        auto* edit = child<QLineEdit>(dialog.get(), field);
        const QString before = edit->text();
        edit->setFocus();
        // Each of these typed characters is refused one by one, so the field's text stays
        // unchanged.
        QTest::keyClicks(edit, u"'\"%()=?@$[]{}+\\*^~`!#&/"_s);
        EXPECT_EQ(edit->text(), before) << field;
    }
    QTest::keyClicks(dialog->RoleCombo()->lineEdit(), u"'%"_s);
    EXPECT_EQ(dialog->RoleCombo()->currentText(), QString());
    // Even refused keys mark the dialog as changed and enable Save.
    EXPECT_TRUE(dialog->modified());
    EXPECT_TRUE(child<QPushButton>(dialog.get(), "SaveButton")->isEnabled());

    // The interval: 0 to 600; checking "Ping it" on 0 proposes 120.
    auto* interval = child<QSpinBox>(dialog.get(), "IntervalEdit");
    EXPECT_EQ(interval->minimum(), 0);
    EXPECT_EQ(interval->maximum(), 600);
    child<QCheckBox>(dialog.get(), "PingCheck")->click();
    EXPECT_EQ(interval->value(), 120);
    interval->setFocus();
    interval->selectAll();
    // The quote is refused and "9" and "0" make 90; the last "0" would make 900, above the maximum
    // of 600, and is refused, so the text stays "90".
    QTest::keyClicks(interval, u"'900"_s);
    EXPECT_LE(interval->value(), 600);
    EXPECT_EQ(interval->text(), u"90"_s);
}

// A save that writes nothing leaves the changes marked: Close still asks, and Yes keeps the dialog.
TEST_P(EditDlgTest, ARefusedSaveKeepsTheChangesAndCloseAsks)
{
    auto dialog = newDialog();
    dialog->PrepareNew();
    show(dialog.get());
    type(dialog.get(), "IPEdit", u"10.0.0.9"_s);
    click(dialog.get(), "SaveButton");
    // Only the address was given, so the save is refused with a warning and no row is written.
    EXPECT_EQ(boxes.texts(), QStringList {u"Ip Address or Device name is missing"_s});
    EXPECT_EQ(boxes.requests().constLast().icon, QMessageBox::Warning);
    EXPECT_TRUE(dialog->modified());
    EXPECT_TRUE(child<QPushButton>(dialog.get(), "SaveButton")->isEnabled());
    EXPECT_EQ(count(u"AssetList"_s), 0);

    boxes.clear();
    // The answers are used in order: Yes for the Close button, which keeps the dialog open, and No
    // for the Escape that follows, which closes it.
    boxes.queueAnswer(QMessageBox::Yes);
    boxes.queueAnswer(QMessageBox::No);
    // Hidden first, so that exec shows it again as a modal dialog for the driver's callback.
    dialog->hide();
    ModalDriver driver;
    driver.expect(u"EditDlg"_s, [](QWidget* shown) {
        click(shown, "CloseButton");
        // Yes: still open with the address.
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(child<QLineEdit>(shown, "IPEdit")->text(), u"10.0.0.9"_s);
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    // Even though nothing was written, exec returns Ok after a changed dialog was closed with No.
    EXPECT_EQ(dialog->exec(), ModalResult::Ok);
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_EQ(boxes.texts(), (QStringList {u"Save changes ?"_s, u"Save changes ?"_s}));
    EXPECT_EQ(count(u"AssetList"_s), 0);
}

// The database goes away under a save: the error is shown, nothing typed is lost, the close
// question still comes, and once the database is back the same entries save.
TEST_P(EditDlgTest, AFailedSaveShowsTheErrorAndLosesNothing)
{
    // A connection owned by the test, so it can be closed under the dialog without touching the
    // fixture's own connection.
    DbConnection own;
    own.setConnectionString(inventory->connectionString());
    own.open();
    const int key = insertDevice(u"stored"_s);
    // The first pass inserts a new row; the second updates the stored one.
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "update" : "insert");
        boxes.clear();
        auto dialog = newDialog(&own);
        if (editing)
            dialog->LoadRecord(key);
        else
            dialog->PrepareNew();
        show(dialog.get());
        fill(dialog.get(), u"10.2.2.2"_s, u"kept name"_s, u"kept site"_s, u"kept role"_s);
        // The connection goes away only after the fields are filled, so the save, not the load, is
        // what fails.
        own.close();
        click(dialog.get(), "SaveButton");
        ASSERT_EQ(boxes.requests().size(), 1);
        EXPECT_EQ(boxes.requests().constFirst().icon, QMessageBox::Critical);
        EXPECT_FALSE(boxes.texts().constFirst().isEmpty());
        EXPECT_TRUE(dialog->modified());
        EXPECT_EQ(child<QLineEdit>(dialog.get(), "DeviceNameEdit")->text(), u"kept name"_s);
        EXPECT_EQ(child<QLineEdit>(dialog.get(), "SiteNameEdit")->text(), u"kept site"_s);
        EXPECT_EQ(dialog->RoleCombo()->currentText(), u"kept role"_s);

        // Closing asks; Yes stays.
        boxes.clear();
        boxes.queueAnswer(QMessageBox::Yes);
        dialog->close();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(boxes.texts(), QStringList {u"Save changes ?"_s});

        // With the connection back, the same unchanged entries save without any message.
        own.open();
        boxes.clear();
        click(dialog.get(), "SaveButton");
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_FALSE(dialog->modified());
        EXPECT_EQ(Row(dialog->recordId()).value(u"sitename"_s), u"kept site"_s);
    }
    // Two rows: the stored device and the one inserted in the first pass.
    EXPECT_EQ(count(u"AssetList"_s), 2);
}

TEST_P(EditDlgTest, CloseResultTellsWhetherAnythingChanged)
{
    const int key = insertDevice(u"device"_s);
    struct Case {
        const char* what;
        bool change;
        bool save;
        bool closeBox;
        int result;
    };
    // A save followed by the close box gives Cancel, while the same save followed by the Close
    // button gives Ok; a change answered with No and then Close gives Ok.
    for (const Case& c : {Case {"untouched, Close", false, false, false, ModalResult::Cancel},
             Case {"saved, Close", true, true, false, ModalResult::Ok},
             Case {"saved, close box", true, true, true, ModalResult::Cancel},
             Case {"changed, No, Close", true, false, false, ModalResult::Ok}}) {
        boxes.clear();
        // The queued No is used only when the close question comes, that is only for a change left
        // unsaved, as the box count below checks.
        boxes.queueAnswer(QMessageBox::No);
        auto dialog = newDialog();
        dialog->LoadRecord(key);
        ModalDriver driver;
        driver.expect(u"EditDlg"_s, [&](QWidget* shown) {
            if (c.change)
                type(shown, "SiteNameEdit", u"site"_s);
            if (c.save)
                click(shown, "SaveButton");
            if (c.closeBox)
                shown->close();
            else
                click(shown, "CloseButton");
        });
        EXPECT_EQ(dialog->exec(), c.result) << c.what;
        EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
        EXPECT_EQ(boxes.texts().size(), c.change && !c.save ? 1 : 0) << c.what;
    }
}

// Runs every test of this suite once for each engine in TempInventory::engines, named with
// engineName.
INSTANTIATE_TEST_SUITE_P(
    Engines, EditDlgTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace
