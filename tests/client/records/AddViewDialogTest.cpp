/*
 * Tests the add dialog's type box and the view dialog's notes grid. The add dialog must refuse
 * every forbidden character, whether it is typed into the box or its edit, pasted, dropped, set by
 * code or taken from a stored type. Its other tests cover the 100-character limit and Enter or
 * Escape ending the dialog with Ok or Cancel. The view tests run once per available engine on a
 * temporary inventory and check several things: the grid lists only one device's notes, read-only;
 * a double click reaches OnGridDblClick with the grid; every way of closing returns Ok; and the
 * dialog's placement, tooltip and resizing.
 */
#include "client/records/ModalResult.h"
#include "client/records/TAddDlg.h"
#include "client/records/TViewDlg.h"
#include "inventory/ForbiddenChars.h"
#include "framework/db/TQorDbGrid.h"
#include "platform/db/DbQuery.h"
#include "tests/support/Devices.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempInventory.h"
#include "tests/support/WidgetDriving.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolTip>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// Types one character as a key press, the way a keyboard delivers it (QTest::keyClicks only
// knows Latin-1 keys).
void typeChar(QWidget* target, QChar c)
{
    // Key code 0 leaves the character only in the event's text, so the dialog's filter must judge
    // by the text; the release follows the press as it would from a keyboard.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Each character goes as its own key press, in order, so a forbidden character in the middle is
// refused while the characters around it still go in.
void typeText(QWidget* target, const QString& text)
{
    for (QChar c : text)
        typeChar(target, c);
}

// Keys arrive at the type box itself or at its edit; both are filtered.
class AddDlgKeys : public ::testing::TestWithParam<bool>
{
};

// The parameter picks the target: false sends the keys to the combo box, true to its line edit.
TEST_P(AddDlgKeys, RefusesEveryForbiddenCharacterAndTakesTheRest)
{
    TAddDlg dialog;
    QComboBox* combo = dialog.TypeCombo();
    QWidget* target = GetParam() ? static_cast<QWidget*>(combo->lineEdit()) : combo;
    // The box is emptied first, so after the whole forbidden list is typed an empty text means
    // every character of it was refused.
    combo->setEditText({});
    typeText(target, ForbiddenChars());
    EXPECT_EQ(dialog.typeText(), QString());
    const QString accepted = u"Phone 2, ext. 14-3: night"_s;
    // The typed text adds ', %, @ and / to the accepted one, so for the two to match these must be
    // refused, while spaces, the comma, period, hyphen and colon are taken.
    typeText(target, u"'Phone% 2,@ ext./ 14-3: night"_s);
    EXPECT_EQ(dialog.typeText(), accepted);
    // Backspace is no character of the list and does its work.
    QTest::keyClick(target, Qt::Key_Backspace);
    // chopped(1) drops the last letter of "night", so one Backspace must leave "Phone 2, ext.
    // 14-3: nigh".
    EXPECT_EQ(dialog.typeText(), accepted.chopped(1));
}

// The name generator gives the two instances the suffixes Box and Edit in the test output.
INSTANTIATE_TEST_SUITE_P(Target, AddDlgKeys, ::testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Edit" : "Box"; });

// Text that comes in without a key (pasted, dropped, set by a program, a type stored earlier)
// loses its forbidden characters all the same.
TEST(AddDlg, KeepsForbiddenCharactersOutOfTextThatIsNotTyped)
{
    // The whole forbidden list sits between "'Phone%" and " 2", so only "Phone 2" may remain once
    // the quote, the percent sign and the list are all gone.
    const QString offered = u"'Phone%" + ForbiddenChars() + u" 2"_s;
    const QString kept = u"Phone 2"_s;
    const struct {
        const char* way;
        std::function<void(QComboBox*)> enter;
    } ways[] = {
        {"pasted",
            [&](QComboBox* combo) {
                combo->lineEdit()->setFocus();
                QApplication::clipboard()->setText(offered);
                QTest::keyClick(combo->lineEdit(), Qt::Key_V, Qt::ControlModifier);
            }},
        {"dropped",
            [&](QComboBox* combo) {
                QMimeData data;
                data.setText(offered);
                // The drag-enter event comes before the drop, so the edit can accept the drag
                // before the drop delivers the text.
                QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(combo->lineEdit(), &enter);
                QDropEvent event(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(combo->lineEdit(), &event);
            }},
        {"set", [&](QComboBox* combo) { combo->setEditText(offered); }},
        {"stored type",
            [&](QComboBox* combo) {
                // The box was emptied just before, so the added item is at index 0, and choosing
                // it puts the stored text into the edit.
                combo->addItem(offered);
                combo->setCurrentIndex(0);
            }},
    };
    // Each way gets a fresh dialog, so text left by one way cannot mix with the next.
    for (const auto& way : ways) {
        TAddDlg dialog;
        dialog.TypeCombo()->setEditText({});
        way.enter(dialog.TypeCombo());
        EXPECT_EQ(dialog.typeText(), kept) << way.way;
    }
}

TEST(AddDlg, OffersTheTypesAndEndsWithOkOnEnterAndCancelOnEscape)
{
    struct Case {
        Qt::Key key;
        int result;
    };
    // Each case runs its own dialog through exec: Return must end it with Ok, Escape with Cancel.
    for (const Case& c :
        {Case {Qt::Key_Return, ModalResult::Ok}, Case {Qt::Key_Escape, ModalResult::Cancel}}) {
        TAddDlg dialog;
        // setTypes fills the list and shows its first entry, "Phone", in the edit, as the next
        // line checks.
        dialog.setTypes({u"Phone"_s, u"Service contract"_s});
        EXPECT_EQ(dialog.typeText(), u"Phone"_s);
        EXPECT_EQ(dialog.TypeCombo()->count(), 2);
        ModalDriver driver;
        // The driver acts once the dialog named AddDlg is shown modally; the key goes to the
        // focused widget, or to the dialog itself when nothing has focus.
        driver.expect(u"AddDlg"_s, [&](QWidget* shown) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : shown, c.key);
        });
        EXPECT_EQ(dialog.exec(), c.result) << c.key;
        EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    }
    // An empty list leaves the box empty.
    TAddDlg empty;
    empty.setTypes({});
    EXPECT_EQ(empty.typeText(), QString());
}

// A type name holds at most the 100 characters of its column: typing stops there.
TEST(AddDlg, TakesNoLongerTypeThanItsColumn)
{
    TAddDlg dialog;
    dialog.setTypes({u"Phone"_s});
    QLineEdit* edit = dialog.TypeCombo()->lineEdit();
    // Selecting all lets the typed text replace "Phone"; of the 110 characters typed, the first
    // 100 go in and the last 10 are refused.
    edit->selectAll();
    QTest::keyClicks(edit, QString(110, u't'));
    EXPECT_EQ(dialog.typeText(), QString(100, u't'));
}

// Each instance makes a fresh temporary inventory of its engine, and the test is skipped where
// that engine is not available.
class ViewDlgTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        inventory = std::make_unique<TempInventory>(GetParam());
    }
    // Every device gets the same address and stamps and differs only by name; the key returned is
    // the one the notes are tied to.
    int addDevice(const QString& name)
    {
        return Devices::insert(inventory->connection(),
            {.address = u"10.0.0.1"_s, .name = name, .createdBy = u"a"_s, .createdDate = 45000});
    }
    std::unique_ptr<TempInventory> inventory;
};

TEST_P(ViewDlgTest, ListsTheNotesOfOneDeviceReadOnlyAndHandsDoubleClicksOn)
{
    DbConnection& db = inventory->connection();
    const int device = addDevice(u"router"_s);
    const int other = addDevice(u"printer"_s);
    Devices::addNote(db, device, u"Phone"_s, u"phone 1234"_s);
    Devices::addNote(db, device, u"Spare"_s, u"192.168.1.20"_s);
    // The other device's note has the same type, "Phone", so its absence shows that openNotes
    // selects by device key, not by type.
    Devices::addNote(db, other, u"Phone"_s, u"not this one"_s);

    TViewDlg dialog;
    dialog.setWindowTitle(u"router"_s);
    QStringList clicked;
    // The handler records the Content of the data set's current row and checks that the sender is
    // the dialog's own grid.
    dialog.OnGridDblClick = [&](TQorDbGrid* sender) {
        EXPECT_EQ(sender, dialog.DBGrid1());
        clicked << sender->dataSet()->asString(u"Content"_s);
    };
    dialog.openNotes(&db, device);
    TQorDbGrid* grid = dialog.DBGrid1();
    QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), u"Type"_s);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), u"Content"_s);
    EXPECT_EQ(model->index(1, 1).data().toString(), u"192.168.1.20"_s);
    // Both the model's flags and the grid's triggers are checked, so the notes stay read-only
    // whichever way an edit is tried.
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect second = grid->visualRect(model->index(1, 1));
    // The single click first makes the second note the current row, so the double click hands on
    // its content.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    // One double click must give exactly one call, with the second note's content.
    EXPECT_EQ(clicked, QStringList {u"192.168.1.20"_s});
    dialog.hide();

    // Close, Enter and Esc all end it with OK.
    for (const auto& drive :
        std::vector<std::function<void(QWidget*)>> {[](QWidget* shown) { click(shown, "CloseButton"); },
            [](QWidget* shown) { QTest::keyClick(shown, Qt::Key_Return); },
            [](QWidget* shown) { QTest::keyClick(shown, Qt::Key_Escape); }}) {
        // The driver marks a dialog it has driven; this one comes again.
        dialog.setProperty("drivenByTest", false);
        ModalDriver driver;
        driver.expect(u"ViewDlg"_s, drive);
        EXPECT_EQ(dialog.exec(), ModalResult::Ok);
        EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    }
}

TEST_P(ViewDlgTest, ADeviceWithoutNotesShowsAnEmptyGrid)
{
    TViewDlg dialog;
    dialog.openNotes(&inventory->connection(), addDevice(u"bare"_s));
    EXPECT_EQ(dialog.DBGrid1()->model()->rowCount(), 0);
    // The query stays open with no rows, and without setWindowTitle the title stays "View".
    EXPECT_TRUE(dialog.ADOQuery1()->isOpen());
    EXPECT_EQ(dialog.windowTitle(), u"View"_s);
}

// The dialog opens over the window that shows it and grows with its frame; a note too long for
// its cell shows whole as the cell's tooltip.
TEST_P(ViewDlgTest, OpensOverItsWindowGrowsAndShowsALongNoteWhole)
{
    DbConnection& db = inventory->connection();
    const int device = addDevice(u"router"_s);
    // Forty four-letter words joined by 39 spaces make 199 characters.
    const QString longNote = QStringList(40, u"word"_s).join(u' ');
    Devices::addNote(db, device, u"Contract"_s, longNote);
    QWidget owner;
    owner.setGeometry(150, 100, 600, 450);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TViewDlg dialog(&owner);
    dialog.openNotes(&db, device);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The two centres must lie within 40 pixels of each other, counted as the x distance plus the
    // y distance.
    EXPECT_LT((dialog.geometry().center() - owner.geometry().center()).manhattanLength(), 40)
        << "dialog at " << dialog.geometry().x() << "," << dialog.geometry().y();

    TQorDbGrid* grid = dialog.DBGrid1();
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    // The help event carries both the viewport position and the global position, as a hovering
    // mouse would.
    QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), longNote);

    auto* close = child<QPushButton>(&dialog, "CloseButton");
    const int gridWidth = grid->width();
    const int closeFromRight = dialog.width() - close->geometry().right();
    // After growing by 300×200, the grid must take all the extra width, the Close button must keep
    // its distance from the right edge, and the button must stay below the grid.
    dialog.resize(dialog.size() + QSize(300, 200));
    QApplication::processEvents();
    EXPECT_EQ(grid->width(), gridWidth + 300);
    EXPECT_EQ(dialog.width() - close->geometry().right(), closeFromRight);
    EXPECT_GT(close->geometry().top(), grid->geometry().bottom());
}

// One instance for each engine that TempInventory::engines() lists, each named by engineName.
INSTANTIATE_TEST_SUITE_P(
    Engines, ViewDlgTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace
