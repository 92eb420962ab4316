#include "tests/client/records/EditDlgFixture.h"

#include "client/records/DevicePing.h"
#include "client/records/ModalResult.h"
#include "client/records/TAddDlg.h"
#include "platform/icmp/IcmpClient.h"
#include "tests/support/LaunchRecorder.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/SilentPeer.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace
{

using EditDlgNotesTest = EditDlgFixture;

struct Note {
    QString name;
    QVariant content;
};

QList<Note> notes(DbConnection& db, int device)
{
    QList<Note> notes;
    DbRows query = db.run(u"select Name, Content from AddInfo where MainID = ? order by AutoInc"_s, {device});
    while (query.next())
        notes.append({query.value(0).toString(), query.value(1)});
    return notes;
}

// Answers the type dialog the next Plus opens: the text typed into the type box, then OK (or Cancel).
void answerType(ModalDriver& driver, const QString& type, bool ok = true)
{
    driver.expect(u"AddDlg"_s, [type, ok](QWidget* shown) {
        auto* dialog = static_cast<TAddDlg*>(shown);
        QLineEdit* edit = dialog->TypeCombo()->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, type);
        click(shown, ok ? "OKButton" : "CancelButton");
    });
}

QPlainTextEdit* Memo(QWidget* dialog)
{
    return child<QPlainTextEdit>(dialog, "ContentMemo");
}

QListWidget* nameList(QWidget* dialog)
{
    return child<QListWidget>(dialog, "AddNameList");
}

// A double-click on line `line` of the memo, as the mouse gives it.
void doubleClickLine(QPlainTextEdit* memo, int line)
{
    QTextCursor cursor(memo->document()->findBlockByNumber(line));
    const QPoint at = memo->cursorRect(cursor).center() + QPoint(2, 0);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, at);
}

TEST_P(EditDlgNotesTest, NotesAreAddedEditedToTwoHundredCharactersAndDeleted)
{
    const int other = insertDevice(u"other"_s);
    Devices::addNote(db(), other, u"Phone"_s, u"elsewhere"_s);
    const int key = insertDevice(u"device"_s);
    auto dialog = newDialog();
    dialog->LoadRecord(key);
    show(dialog.get());
    EXPECT_TRUE(Memo(dialog.get())->isReadOnly());

    // A type typed in capitals takes the spelling in use.
    ModalDriver driver;
    answerType(driver, u"PHONE"_s);
    child<QToolButton>(dialog.get(), "PlusButton")->click();
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    ASSERT_EQ(notes(db(), key).size(), 1);
    EXPECT_EQ(notes(db(), key).at(0).name, u"Phone"_s);
    EXPECT_TRUE(notes(db(), key).at(0).content.isNull());
    EXPECT_EQ(nameList(dialog.get())->currentItem()->text(), u"Phone"_s);
    EXPECT_FALSE(Memo(dialog.get())->isReadOnly());
    // The focus goes to the memo once the dialog is active again.
    show(dialog.get());
    EXPECT_TRUE(Memo(dialog.get())->hasFocus());

    // The text is stored trimmed when the memo is left; the device itself stays unchanged.
    QTest::keyClicks(Memo(dialog.get()), u"  call 1234  "_s);
    nameList(dialog.get())->setFocus();
    EXPECT_EQ(notes(db(), key).at(0).content, u"call 1234"_s);
    EXPECT_FALSE(dialog->modified());

    // A new type is inserted as typed, blanks included (the quote is refused by the type box's key
    // filter), and becomes the current note.
    answerType(driver, u" Spare's "_s);
    child<QToolButton>(dialog.get(), "PlusButton")->click();
    ASSERT_EQ(notes(db(), key).size(), 2);
    EXPECT_EQ(notes(db(), key).at(1).name, u" Spares "_s);
    EXPECT_EQ(nameList(dialog.get())->currentRow(), 1);
    show(dialog.get());
    ASSERT_TRUE(Memo(dialog.get())->hasFocus());

    // At most 200 characters: a longer paste is cut, a further key refused.
    const QString longText = QString(150, u'a') + QString(100, u'b');
    QApplication::clipboard()->setText(longText);
    QTest::keyClick(Memo(dialog.get()), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Memo(dialog.get())->toPlainText(), longText.left(200));
    QTest::keyClicks(Memo(dialog.get()), u"c"_s);
    EXPECT_EQ(Memo(dialog.get())->toPlainText(), longText.left(200));
    nameList(dialog.get())->setFocus();
    EXPECT_EQ(notes(db(), key).at(1).content, longText.left(200));

    // Selecting a note shows its text.
    nameList(dialog.get())->setCurrentRow(0);
    EXPECT_EQ(Memo(dialog.get())->toPlainText(), u"call 1234"_s);

    // Minus removes the selected note at once; after the last one the memo keeps its text.
    child<QToolButton>(dialog.get(), "MinusButton")->click();
    EXPECT_EQ(notes(db(), key).size(), 1);
    EXPECT_EQ(nameList(dialog.get())->count(), 1);
    EXPECT_EQ(Memo(dialog.get())->toPlainText(), longText.left(200));
    child<QToolButton>(dialog.get(), "MinusButton")->click();
    EXPECT_TRUE(notes(db(), key).isEmpty());
    EXPECT_EQ(nameList(dialog.get())->count(), 0);
    EXPECT_EQ(Memo(dialog.get())->toPlainText(), longText.left(200));
    EXPECT_TRUE(Memo(dialog.get())->isReadOnly());
    EXPECT_EQ(notes(db(), other).size(), 1);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

TEST_P(EditDlgNotesTest, ABlankTypeOrCancelAddsNothing)
{
    const int key = insertDevice(u"device"_s);
    auto dialog = newDialog();
    dialog->LoadRecord(key);
    show(dialog.get());
    ModalDriver driver;
    answerType(driver, u"   "_s);
    answerType(driver, u"Phone"_s, false);
    child<QToolButton>(dialog.get(), "PlusButton")->click();
    child<QToolButton>(dialog.get(), "PlusButton")->click();
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_TRUE(notes(db(), key).isEmpty());
    EXPECT_EQ(nameList(dialog.get())->count(), 0);
}

// The mouse switches the note as the arrow keys do: the memo shows the clicked type's text, and
// what is typed next goes into that note, not into the one shown before.
TEST_P(EditDlgNotesTest, AClickOnANoteTypeShowsAndEditsThatNote)
{
    const int key = insertDevice(u"device"_s);
    Devices::addNote(db(), key, u"Phone"_s, u"555-0100"_s);
    Devices::addNote(db(), key, u"Contract"_s, u"C-1"_s);
    auto dialog = newDialog();
    dialog->LoadRecord(key);
    show(dialog.get());
    ASSERT_EQ(Memo(dialog.get())->toPlainText(), u"555-0100"_s);

    QListWidget* list = nameList(dialog.get());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(Memo(dialog.get())->toPlainText(), u"C-1"_s);
    Memo(dialog.get())->setFocus();
    QTest::keyClick(Memo(dialog.get()), Qt::Key_End);
    QTest::keyClicks(Memo(dialog.get()), u"/2"_s);
    list->setFocus();
    ASSERT_EQ(notes(db(), key).size(), 2);
    EXPECT_EQ(notes(db(), key).at(0).content, u"555-0100"_s);
    EXPECT_EQ(notes(db(), key).at(1).content, u"C-1/2"_s);
}

// A note stored longer than the editor's 200 characters (by another program) is kept whole: edits
// that do not lengthen it are taken, an insertion that would is refused, and nothing the operator
// did not touch is lost.
TEST_P(EditDlgNotesTest, AnOverLongNoteIsEditedWithoutLosingItsText)
{
    const QString stored = QString(100, u'a') + QString(150, u'b');
    struct Edit {
        const char* what;
        std::function<void(QPlainTextEdit*)> edit;
        QString expected;
    };
    const Edit edits[] = {
        {"a character typed in the middle is refused",
            [](QPlainTextEdit* memo) { QTest::keyClicks(memo, u"x"_s); }, stored},
        {"a paste in the middle is refused",
            [](QPlainTextEdit* memo) {
                QApplication::clipboard()->setText(u"0123456789"_s);
                QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
            },
            stored},
        {"a character deleted in the middle goes",
            [](QPlainTextEdit* memo) { QTest::keyClick(memo, Qt::Key_Delete); },
            QString(100, u'a') + QString(149, u'b')},
        {"a character replaced in the middle is changed",
            [](QPlainTextEdit* memo) {
                QTest::keyClick(memo, Qt::Key_Right, Qt::ShiftModifier);
                QTest::keyClicks(memo, u"x"_s);
            },
            QString(100, u'a') + u"x"_s + QString(149, u'b')},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        const int key = insertDevice(u"device"_s);
        Devices::addNote(db(), key, u"Phone"_s, stored);
        auto dialog = newDialog();
        dialog->LoadRecord(key);
        show(dialog.get());
        QPlainTextEdit* memo = Memo(dialog.get());
        EXPECT_FALSE(memo->toolTip().isEmpty());
        memo->setFocus();
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(100);
        memo->setTextCursor(cursor);
        edit.edit(memo);
        EXPECT_EQ(memo->toPlainText(), edit.expected);
        nameList(dialog.get())->setFocus();
        EXPECT_EQ(notes(db(), key).at(0).content.toString(), edit.expected);
    }
}

// Notes are written without Save: a changed note is stored on close even when the device's
// changes are dropped.
TEST_P(EditDlgNotesTest, ANoteIsStoredOnCloseWhenTheDeviceChangesAreDropped)
{
    const int key = insertDevice(u"device"_s);
    db().execute(u"insert into AddInfo (MainID, Name) values (?, 'Contract')"_s, {key});
    auto dialog = newDialog();
    dialog->LoadRecord(key);
    boxes.queueAnswer(QMessageBox::No);
    ModalDriver driver;
    driver.expect(u"EditDlg"_s, [](QWidget* shown) {
        type(shown, "SiteNameEdit", u"dropped"_s);
        Memo(shown)->setFocus();
        QTest::keyClicks(Memo(shown), u"PC-8812 "_s);
        click(shown, "CloseButton");
    });
    EXPECT_EQ(dialog->exec(), ModalResult::Ok);
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_EQ(boxes.texts(), QStringList {u"Save changes ?"_s});
    EXPECT_EQ(notes(db(), key).at(0).content, u"PC-8812"_s);
    EXPECT_TRUE(Row(key).value(u"sitename"_s).isNull());
}

TEST_P(EditDlgNotesTest, NotesWaitForTheFirstSaveOfANewDevice)
{
    auto dialog = newDialog();
    dialog->PrepareNew();
    show(dialog.get());
    EXPECT_FALSE(child<QToolButton>(dialog.get(), "PlusButton")->isEnabled());
    EXPECT_TRUE(Memo(dialog.get())->isReadOnly());
    type(dialog.get(), "IPEdit", u"10.3.3.3"_s);
    type(dialog.get(), "DeviceNameEdit", u"new"_s);
    click(dialog.get(), "SaveButton");
    ModalDriver driver;
    answerType(driver, u"Phone"_s);
    child<QToolButton>(dialog.get(), "PlusButton")->click();
    ASSERT_EQ(notes(db(), dialog->recordId()).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, EditDlgNotesTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

// The service program and the ping of a note line need no second engine.
class EditDlgActionsTest : public EditDlgFixture
{
protected:
    DbEngine engine() const override { return DbEngine::SQLite; }
    // A device with one note of the given lines, shown in a dialog with that note selected.
    std::unique_ptr<TEditDlg> showNote(const QString& content)
    {
        const int key = insertDevice(u"device"_s);
        Devices::addNote(db(), key, u"Addresses"_s, content);
        auto dialog = newDialog();
        dialog->LoadRecord(key);
        show(dialog.get());
        return dialog;
    }
};

TEST_F(EditDlgActionsTest, ANoteLineIsPingedWhenItIsAnAddress)
{
    auto dialog = showNote(u"127.0.0.1\nphone 1234\n ::1\nfe80::1"_s);
    const struct {
        int line;
        QString box;
    } lines[] = {
        {0, u"Reply from device"_s},
        {1, u"phone 1234 is not an IP Address"_s},
        {2, u"Reply from device"_s},
        {3,
            u"fe80::1 is not an IP Address: a link-local address needs the interface it is reached through "
            "after %, as fe80::1%eth0"_s},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.line);
        boxes.clear();
        doubleClickLine(Memo(dialog.get()), line.line);
        EXPECT_EQ(boxes.texts(), QStringList {line.box});
        EXPECT_EQ(boxes.requests().constFirst().icon, QMessageBox::Information);
    }

    // The main window's echo client, when handed over, pings and answers through its own handler.
    IcmpClient pinger;
    pinger.ReceiveTimeout = 500;
    QList<IcmpReply> replies;
    pinger.OnReply = [&](const IcmpReply& reply) { replies.append(reply); };
    dialog->setPinger(&pinger);
    boxes.clear();
    doubleClickLine(Memo(dialog.get()), 0);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.at(0).status, IcmpReply::EchoReply);
    EXPECT_EQ(pinger.Host, u"127.0.0.1"_s);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(EditDlgActionsTest, AnAddressThatDoesNotAnswerTimesOut)
{
    SKIP_UNLESS_NAMESPACES();
    const SilentPeer network(u"10.205.0"_s);
    // The echo client's socket is opened inside the test's namespace; its pings stay there.
    IcmpClient pinger;
    pinger.ReceiveTimeout = 100;
    int warmUp = -1;
    pinger.OnReply = [&](const IcmpReply& reply) { warmUp = reply.status; };
    network.here.run([&] {
        pinger.Host = u"10.205.0.1"_s;
        pinger.ping();
    });
    ASSERT_EQ(warmUp, IcmpReply::EchoReply);
    pinger.OnReply = [](const IcmpReply& reply) { DevicePing::showReply(reply); };

    auto dialog = showNote(u"10.205.0.2"_s);
    dialog->setPinger(&pinger);
    doubleClickLine(Memo(dialog.get()), 0);
    EXPECT_EQ(boxes.texts(), QStringList {u"Timeout occurred before a response was received"_s});
}

TEST_F(EditDlgActionsTest, RunStartsTheServiceProgramDetachedWithoutSaving)
{
    QTemporaryDir folder;
    LaunchRecorder recorder;
    ASSERT_TRUE(recorder.install(folder.filePath(u"service tool"_s), folder.filePath(u"record"_s)));
    const int key = insertDevice(u"device"_s);
    auto dialog = newDialog();
    dialog->LoadRecord(key);
    show(dialog.get());
    type(dialog.get(), "ServiceProgEdit", recorder.script());
    type(dialog.get(), "ParamsEdit", u"--host 10.0.0.1 \"two words\""_s);
    click(dialog.get(), "ExeProgButton");
    EXPECT_EQ(recorder.waitForRecord(),
        (QStringList {recorder.script(), u"--host"_s, u"10.0.0.1"_s, u"two words"_s}));
    EXPECT_TRUE(Row(key).value(u"serviceprogram"_s).isNull());
    EXPECT_TRUE(dialog->modified());

    type(dialog.get(), "ServiceProgEdit", u"  "_s);
    click(dialog.get(), "ExeProgButton");
    EXPECT_EQ(boxes.texts(), QStringList {u"No program to execute"_s});
}

} // namespace
