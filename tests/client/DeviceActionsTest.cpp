// The main window's actions on the current device: ping once (real ICMP to the loopback and into
// a network of the test's own), service program, delete, the record dialogs, the menus.
#include "tests/client/MainWindowFixture.h"

#include "client/records/TViewDlg.h"
#include "framework/app/TApplication.h"
#include "framework/app/THelpViewer.h"
#include "platform/db/DbError.h"
#include "platform/icmp/IcmpClient.h"
#include "platform/shell/ShellOpen.h"
#include "tests/support/LaunchRecorder.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WidgetDriving.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

using Devices::Device;

namespace
{

const QString Reply = QStringLiteral("Reply from device");
// The answer as shown: what was pinged, then the answer.
QString answer(const QString& pinged, const QString& answer)
{
    return pinged + QStringLiteral(": ") + answer;
}
const QString Timeout = QStringLiteral("Timeout occurred before a response was received");
const QString ErrorReply = QStringLiteral("An error has occurred");
const QString NoProgram = QStringLiteral("No program to execute");

class DeviceActions : public MainWindowFixture
{
protected:
    // A device on the role tab "Lab" (interval 0: never on "Alert") with what the actions read.
    int addDevice(const QString& ip, const QString& name, int acceptSlow = 0, const QVariant& program = {},
        const QVariant& parameters = {}, const QVariant& role = QStringLiteral("Lab"))
    {
        return add({.address = ip,
            .pingInterval = 0,
            .acceptSlow = acceptSlow,
            .nextPing = ClientDevices::dayAhead(),
            .name = name,
            .site = QStringLiteral("Hall"),
            .role = role,
            .serviceProgram = program,
            .parameters = parameters});
    }
    void addNote(int device, const QString& name, const QString& content)
    {
        Devices::addNote(db(), device, name, content);
    }
    int count(const QString& sql) { return Devices::count(db(), sql); }
    void select(const QString& name)
    {
        ASSERT_TRUE(form->GridData()->locate(QStringLiteral("DeviceName"), name)) << name.toStdString();
    }
    // Presses the dialog's Close button; a dialog that stays open fails the test and is ended, so
    // that the test does not hang on it.
    void closeDialog(QWidget* dialog)
    {
        click(dialog, "CloseButton");
        if (dialog->isVisible()) {
            ADD_FAILURE() << "still open after Close; boxes: " << boxes.texts().join(u'|').toStdString();
            static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
        }
    }
    QRect rowRect(int row) { return ui().Grid->visualRect(ui().Grid->model()->index(row, 0)); }
};

class DeviceActionsTest : public DeviceActions, public ::testing::Test
{
protected:
    void SetUp() override { prepare(DbEngine::SQLite); }
    void TearDown() override
    {
        setDocumentOpener(QString());
        Close();
    }
};

class DeviceActionsEngineTest : public DeviceActions, public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        prepare(GetParam());
    }
    void TearDown() override
    {
        setDocumentOpener(QString());
        Close();
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, DeviceActionsEngineTest, ::testing::ValuesIn(TempInventory::engines()),
    TempInventory::engineName);

// Menu, double-click and pop-up all ping the current device, with the time-out its AcceptSlow
// asks for; a note's address pinged from the notes view keeps the last time-out.
TEST_F(DeviceActionsTest, PingOnceAnswersFromTheLoopbackWithTheDevicesTimeout)
{
    addDevice(QStringLiteral("127.0.0.1"), QStringLiteral("quick"), 0);
    const int slow = addDevice(QStringLiteral("127.0.0.2"), QStringLiteral("slow"), 1);
    addNote(slow, QStringLiteral("console"), QStringLiteral("127.0.0.3"));
    addNote(slow, QStringLiteral("phone"), QStringLiteral("phone 1234"));
    Open();
    chooseTab(QStringLiteral("Lab"));

    select(QStringLiteral("slow"));
    ui().Pingitonce1->trigger();
    EXPECT_EQ(form->Pinger()->ReceiveTimeout, 500);
    ASSERT_EQ(boxes.texts(), QStringList {answer(QStringLiteral("slow (127.0.0.2)"), Reply)});
    EXPECT_EQ(boxes.requests().at(0).icon, QMessageBox::Information);
    EXPECT_EQ(boxes.requests().at(0).title, QStringLiteral("Vigilo Console"));
    EXPECT_EQ(boxes.requests().at(0).buttons, QMessageBox::Ok);

    // A double-click pings the row clicked.
    boxes.clear();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(ui().Grid->viewport(), Qt::LeftButton, {}, rowRect(0).center());
    QTest::mouseDClick(ui().Grid->viewport(), Qt::LeftButton, {}, rowRect(0).center());
    EXPECT_EQ(current(), QStringLiteral("quick"));
    EXPECT_EQ(form->Pinger()->Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(form->Pinger()->ReceiveTimeout, 100);
    EXPECT_EQ(boxes.texts(), QStringList {answer(QStringLiteral("quick (127.0.0.1)"), Reply)});

    boxes.clear();
    select(QStringLiteral("slow"));
    form->PopupMenu1()->findChild<QAction*>(QStringLiteral("Pingitonce2"))->trigger();
    EXPECT_EQ(form->Pinger()->Host, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(boxes.texts(), QStringList {answer(QStringLiteral("slow (127.0.0.2)"), Reply)});

    // The notes view of the slow device: its address note is pinged with the 500 ms left by the
    // last ping, the other note is no address.
    boxes.clear();
    form->Pinger()->ReceiveTimeout = 500;
    ModalDriver driver;
    driver.expect(QStringLiteral("ViewDlg"), [&](QWidget* dialog) {
        auto* grid = static_cast<TViewDlg*>(dialog)->DBGrid1();
        for (int row = 0; row < 2; ++row) {
            const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        }
        dialog->close();
    });
    ui().View1->trigger();
    ASSERT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_EQ(form->Pinger()->Host, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(form->Pinger()->ReceiveTimeout, 500);
    QStringList expected {
        answer(QStringLiteral("127.0.0.3"), Reply), QStringLiteral("phone 1234 is not an IP Address")};
    QStringList shown = boxes.texts();
    // The rows come in the engine's order.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
}

// A peer that ignores echo requests gives the time-out message; a router's destination
// unreachable gives the error message. All traffic stays in two namespaces of the test's own:
//   here 10.203.0.1/30 -- peer 10.203.0.2/30 (ignores echo, no route to 10.203.1.0/24)
TEST_F(DeviceActionsTest, PingOnceWithoutAnswerSaysWhy)
{
    SKIP_UNLESS_NAMESPACES();
    NetNamespace here;
    NetNamespace peer;
    NetNamespace::link(here, QStringLiteral("va"), QStringLiteral("10.203.0.1/30"), peer,
        QStringLiteral("vb"), QStringLiteral("10.203.0.2/30"));
    peer.setSysctl(QStringLiteral("net.ipv4.icmp_echo_ignore_all"), QStringLiteral("1"));
    peer.setSysctl(QStringLiteral("net.ipv4.ip_forward"), QStringLiteral("1"));
    peer.ip({QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("unreachable"),
        QStringLiteral("10.203.1.0/24")});
    here.ip({QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("10.203.1.0/24"),
        QStringLiteral("via"), QStringLiteral("10.203.0.2")});

    addDevice(QStringLiteral("10.203.0.2"), QStringLiteral("silent"), 1);
    addDevice(QStringLiteral("10.203.1.5"), QStringLiteral("unreachable"), 0);
    Open();
    chooseTab(QStringLiteral("Lab"));
    // The echo client keeps the socket of its first ping: opened inside "here", every later ping
    // of the window goes out there.
    here.run([&] {
        form->Pinger()->Host = QStringLiteral("10.203.0.1");
        form->Pinger()->ping();
    });
    ASSERT_EQ(boxes.texts(), QStringList {answer(QStringLiteral("10.203.0.1"), Reply)});

    const struct {
        QString device;
        QString message;
        int timeout;
    } cases[] = {
        {QStringLiteral("silent"), answer(QStringLiteral("silent (10.203.0.2)"), Timeout), 500},
        {QStringLiteral("unreachable"), answer(QStringLiteral("unreachable (10.203.1.5)"), ErrorReply), 100},
    };
    for (const auto& c : cases) {
        boxes.clear();
        select(c.device);
        form->Pingitonce1Click();
        EXPECT_EQ(boxes.texts(), QStringList {c.message}) << c.device.toStdString();
        EXPECT_EQ(form->Pinger()->ReceiveTimeout, c.timeout) << c.device.toStdString();
    }
}

// The service program starts detached with its parameters; the stored default (the Windows
// browser on "http://" plus the address) opens the address in the desktop's browser.
TEST_F(DeviceActionsTest, RunServiceStartsTheProgramOrSaysThereIsNone)
{
    LaunchRecorder launches;
    const QString script = QDir(inventory->folder()).filePath(QStringLiteral("service tool"));
    ASSERT_TRUE(launches.install(script, QDir(inventory->folder()).filePath(QStringLiteral("record"))));
    setDocumentOpener(script);
    addDevice(QStringLiteral("10.0.0.1"), QStringLiteral("own"), 0,
        QString(QStringLiteral("  ") + script + QStringLiteral(" ")),
        QStringLiteral("-u admin \"two words\""));
    addDevice(QStringLiteral("10.0.0.2"), QStringLiteral("web"), 0, QStringLiteral("iexplore.exe"),
        QStringLiteral("http://10.0.0.2"));
    addDevice(QStringLiteral("10.0.0.3"), QStringLiteral("blank"), 0, QStringLiteral("   "));
    addDevice(QStringLiteral("10.0.0.4"), QStringLiteral("none"), 0);
    Open();
    chooseTab(QStringLiteral("Lab"));

    select(QStringLiteral("own"));
    ui().Runservice1->trigger();
    EXPECT_EQ(launches.waitForRecord(),
        (QStringList {script, QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("two words")}));
    select(QStringLiteral("web"));
    form->PopupMenu1()->findChild<QAction*>(QStringLiteral("Runservice2"))->trigger();
    EXPECT_EQ(launches.waitForRecord(), (QStringList {script, QStringLiteral("http://10.0.0.2")}));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();

    for (const QString& name : {QStringLiteral("blank"), QStringLiteral("none")}) {
        boxes.clear();
        select(name);
        form->Runservice1Click();
        EXPECT_EQ(boxes.texts(), QStringList {NoProgram}) << name.toStdString();
    }
    // An empty list has no program either.
    boxes.clear();
    chooseTab(QStringLiteral("Alert"));
    ASSERT_EQ(form->GridData()->recordCount(), 0);
    form->Runservice1Click();
    EXPECT_EQ(boxes.texts(), QStringList {NoProgram});
}

// On an empty list the actions on a device do nothing: no dialog, no question, no ping.
TEST_F(DeviceActionsTest, ActionsOnAnEmptyListDoNothing)
{
    Open();
    ASSERT_EQ(form->GridData()->recordCount(), 0);
    // A driver of this test only: it must not outlive it and take a later test's dialog.
    ModalDriver driver(2000);
    driver.expect({}, [](QWidget* dialog) { dialog->close(); });
    for (QAction* action : {ui().Pingitonce1, ui().Edit1, ui().Delete1, ui().View1})
        action->trigger();
    EXPECT_TRUE(driver.seen().isEmpty());
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_FALSE(form->refreshCycle().busy());
}

// The question names the device; No changes nothing; Yes removes the device and its notes and
// leaves the others' notes alone; the grid stands on the neighbouring device.
TEST_P(DeviceActionsEngineTest, DeleteAsksThenRemovesTheDeviceWithItsNotes)
{
    const int first = addDevice(QStringLiteral("10.0.0.1"), QStringLiteral("first"));
    const int middle = addDevice(QStringLiteral("10.0.0.2"), QStringLiteral("O'Neil's \"box\""));
    addDevice(QStringLiteral("10.0.0.3"), QStringLiteral("last"));
    addNote(first, QStringLiteral("phone"), QStringLiteral("1234"));
    addNote(middle, QStringLiteral("phone"), QStringLiteral("5678"));
    addNote(middle, QStringLiteral("contract"), QStringLiteral("until 2030"));
    Open();
    chooseTab(QStringLiteral("Lab"));
    select(QStringLiteral("O'Neil's \"box\""));

    boxes.queueAnswer(QMessageBox::No);
    ui().Delete1->trigger();
    ASSERT_EQ(boxes.requests().size(), 1);
    const MessageBox::Request question = boxes.requests().at(0);
    EXPECT_EQ(question.text, QStringLiteral("Do you want to delete \"O'Neil's \"box\"\" on 10.0.0.2 ?"));
    EXPECT_EQ(question.icon, QMessageBox::Warning);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.defaultButton, QMessageBox::No); // Enter alone keeps the device
    EXPECT_EQ(count(QStringLiteral("select count(*) from AssetList")), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AddInfo")), 3);
    EXPECT_FALSE(form->refreshCycle().busy());

    boxes.queueAnswer(QMessageBox::Yes);
    form->PopupMenu1()->findChild<QAction*>(QStringLiteral("Delete2"))->trigger();
    EXPECT_EQ(boxes.requests().size(), 2);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from AssetList where AutoInc = ") + QString::number(middle)),
        0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from AddInfo where MainID = ") + QString::number(middle)), 0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from AddInfo where MainID = ") + QString::number(first)), 1);
    EXPECT_EQ(listed(), (QStringList {QStringLiteral("first"), QStringLiteral("last")}));
    EXPECT_EQ(current(), QStringLiteral("last"));
    EXPECT_FALSE(form->refreshCycle().busy());
}

// An action that fails gives the periodic re-read back and still reports its error; a device
// the database refuses to delete keeps its notes.
TEST_P(DeviceActionsEngineTest, FailingActionsGiveBackTheBusyFlag)
{
    const int key = addDevice(QStringLiteral("10.0.0.1"), QStringLiteral("kept"));
    addNote(key, QStringLiteral("phone"), QStringLiteral("1234"));
    if (GetParam() == DbEngine::PostgreSQL) {
        db().execute(QStringLiteral("create function refuse_delete() returns trigger language plpgsql as "
                                    "$$ begin raise exception 'devices are kept'; end $$"));
        db().execute(QStringLiteral("create trigger keep_devices before delete on AssetList "
                                    "for each row execute function refuse_delete()"));
    } else {
        db().execute(QStringLiteral("create trigger keep_devices before delete on AssetList "
                                    "begin select raise(abort, 'devices are kept'); end"));
    }
    Open();
    chooseTab(QStringLiteral("Lab"));

    boxes.queueAnswer(QMessageBox::Yes);
    EXPECT_THROW(form->Delete1Click(), DbError);
    EXPECT_FALSE(form->refreshCycle().busy());
    EXPECT_EQ(count(QStringLiteral("select count(*) from AddInfo")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AssetList")), 1);

    // Without the notes table neither the edit dialog nor the notes view can be filled.
    db().execute(QStringLiteral("drop table AddInfo"));
    EXPECT_THROW(form->Edit1Click(), DbError);
    EXPECT_FALSE(form->refreshCycle().busy());
    EXPECT_THROW(form->View1Click(), DbError);
    EXPECT_FALSE(form->refreshCycle().busy());
}

// New: the role choices are the tabs' roles; a saved device is listed and the row that was
// current stays current; its default service program opens "http://" plus its address.
// Edit: Close without a change leaves the list alone; a saved change is listed. View: the notes.
TEST_P(DeviceActionsEngineTest, NewEditAndViewOpenTheirDialogs)
{
    // The created-by and modified-by stamps: no logon user here, so the environment's.
    const ScopedEnv user("NWUsername", QByteArrayLiteral("operator"));
    const int web = addDevice(QStringLiteral("10.0.0.1"), QStringLiteral("web"));
    addDevice(QStringLiteral("10.0.0.9"), QStringLiteral("loose"), 0, {}, {}, QVariant());
    addNote(web, QStringLiteral("phone"), QStringLiteral("1234"));
    addNote(web, QStringLiteral("console"), QStringLiteral("10.0.0.8"));
    Open();
    chooseTab(QStringLiteral("Lab"));
    select(QStringLiteral("web"));
    const int lab = ui().TabControl1->currentIndex();

    ModalDriver driver;
    driver.expect(QStringLiteral("EditDlg"), [&](QWidget* dialog) {
        EXPECT_TRUE(form->refreshCycle().busy());
        auto* roles = child<QComboBox>(dialog, "RoleCombo");
        QStringList items;
        for (int i = 0; i < roles->count(); ++i)
            items.append(roles->itemText(i));
        std::sort(items.begin(), items.end());
        EXPECT_EQ(items, (QStringList {QString(), QStringLiteral("Lab")}));
        // The desktop's opener, not the Windows browser of old inventories.
        EXPECT_EQ(child<QLineEdit>(dialog, "ServiceProgEdit")->text(), QStringLiteral("xdg-open"));
        QApplication::setActiveWindow(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        type(dialog, "IPEdit", QStringLiteral("127.0.0.1"));
        type(dialog, "DeviceNameEdit", QStringLiteral("loopback"));
        roles->setFocus();
        QTest::keyClicks(roles->lineEdit(), QStringLiteral("Lab"));
        child<QCheckBox>(dialog, "PingCheck")->click();
        click(dialog, "SaveButton");
        closeDialog(dialog);
    });
    ui().New1->trigger();
    ASSERT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_FALSE(form->refreshCycle().busy());
    EXPECT_EQ(ui().TabControl1->currentIndex(), lab);
    EXPECT_TRUE(listed().contains(QStringLiteral("loopback")));
    EXPECT_EQ(current(), QStringLiteral("web"));

    // The new device: pinged every 120 s, its service program the browser on its address.
    select(QStringLiteral("loopback"));
    EXPECT_EQ(form->GridData()->asInteger(QStringLiteral("PingInterval")), 120);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AssetList where CreatedBy = 'operator'")), 1);
    LaunchRecorder launches;
    const QString script = QDir(inventory->folder()).filePath(QStringLiteral("browser"));
    ASSERT_TRUE(launches.install(script, QDir(inventory->folder()).filePath(QStringLiteral("record"))));
    setDocumentOpener(script);
    form->Runservice1Click();
    EXPECT_EQ(launches.waitForRecord(), (QStringList {script, QStringLiteral("http://127.0.0.1")}));

    // Close without a change: the list is not read again (another client's change stays unseen).
    select(QStringLiteral("web"));
    addDevice(QStringLiteral("10.0.0.5"), QStringLiteral("added elsewhere"));
    driver.expect(QStringLiteral("EditDlg"), [&](QWidget* dialog) {
        EXPECT_EQ(child<QLineEdit>(dialog, "IPEdit")->text(), QStringLiteral("10.0.0.1"));
        EXPECT_EQ(child<QLineEdit>(dialog, "DeviceNameEdit")->text(), QStringLiteral("web"));
        closeDialog(dialog);
    });
    form->PopupMenu1()->findChild<QAction*>(QStringLiteral("Edit2"))->trigger();
    ASSERT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_FALSE(listed().contains(QStringLiteral("added elsewhere")));
    EXPECT_FALSE(form->refreshCycle().busy());

    // A saved change is read back, with the same device current.
    driver.expect(QStringLiteral("EditDlg"), [&](QWidget* dialog) {
        type(dialog, "DeviceNameEdit", QStringLiteral("web server"));
        click(dialog, "SaveButton");
        closeDialog(dialog);
    });
    ui().Edit1->trigger();
    ASSERT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_EQ(current(), QStringLiteral("web server"));
    EXPECT_TRUE(listed().contains(QStringLiteral("added elsewhere")));

    driver.expect(QStringLiteral("ViewDlg"), [&](QWidget* dialog) {
        EXPECT_TRUE(form->refreshCycle().busy());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("web server"));
        DbQuery* notes = static_cast<TViewDlg*>(dialog)->ADOQuery1();
        QStringList contents;
        for (notes->first(); !notes->eof(); notes->next())
            contents.append(notes->asString(QStringLiteral("Content")));
        std::sort(contents.begin(), contents.end());
        EXPECT_EQ(contents, (QStringList {QStringLiteral("10.0.0.8"), QStringLiteral("1234")}));
        click(dialog, "CloseButton");
    });
    form->PopupMenu1()->findChild<QAction*>(QStringLiteral("View2"))->trigger();
    ASSERT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_FALSE(form->refreshCycle().busy());

    // Data > Repport opens the reports dialog on the window's connection, showing the first type.
    driver.expect(QStringLiteral("ReportDlg"), [&](QWidget* dialog) {
        EXPECT_TRUE(form->refreshCycle().busy());
        EXPECT_GT(child<QComboBox>(dialog, "ViewCombo")->count(), 0);
        click(dialog, "CloseButton");
    });
    ui().Repport1->trigger();
    ASSERT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_FALSE(form->refreshCycle().busy());
}

// The Record menu and the pop-up menu are there only while logged on; their items carry the
// captions and shortcuts of the Record menu.
TEST_F(DeviceActionsTest, RecordMenuAndPopupFollowLogon)
{
    addDevice(QStringLiteral("10.0.0.1"), QStringLiteral("a"));
    Open();
    chooseTab(QStringLiteral("Lab"));
    const auto popupShown = [&] {
        emit ui().Grid->customContextMenuRequested(rowRect(0).center());
        const bool shown = form->PopupMenu1()->isVisible();
        form->PopupMenu1()->hide();
        return shown;
    };
    EXPECT_TRUE(ui().Record1->isEnabled());
    EXPECT_TRUE(ui().Repport1->isEnabled());
    EXPECT_TRUE(popupShown());
    const struct {
        QAction* item;
        const char* popup;
        const char* shortcut;
    } items[] = {
        {ui().Find1, nullptr, "Ctrl+F"},
        {ui().Pingitonce1, "Pingitonce2", "Ctrl+P"},
        {ui().Runservice1, "Runservice2", "Ctrl+R"},
        {ui().New1, nullptr, "Ctrl+N"},
        {ui().Edit1, "Edit2", "Ctrl+E"},
        {ui().Delete1, "Delete2", "Ctrl+D"},
        {ui().View1, "View2", "Ctrl+I"},
    };
    QStringList popupNames;
    for (const QAction* action : form->PopupMenu1()->actions())
        popupNames.append(action->objectName());
    EXPECT_EQ(popupNames,
        (QStringList {QStringLiteral("Pingitonce2"), QStringLiteral("Runservice2"), QStringLiteral("Edit2"),
            QStringLiteral("Delete2"), QStringLiteral("View2"), QStringLiteral("Acknowledge2"),
            QStringLiteral("Maintenance2"), QStringLiteral("SiteMaintenance2")}));
    for (const auto& entry : items) {
        EXPECT_TRUE(entry.item->isEnabled()) << entry.shortcut;
        EXPECT_EQ(entry.item->shortcut(), QKeySequence(QString::fromLatin1(entry.shortcut)));
        if (entry.popup) {
            auto* twin = form->PopupMenu1()->findChild<QAction*>(QString::fromLatin1(entry.popup));
            ASSERT_NE(twin, nullptr) << entry.popup;
            EXPECT_EQ(twin->text(), entry.item->text());
            EXPECT_TRUE(twin->isEnabled()) << entry.popup;
        }
    }

    // Ctrl+D from the keyboard reaches Delete while logged on, and nothing after logoff.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ui().Grid->setFocus();
    boxes.queueAnswer(QMessageBox::No);
    QTest::keyClick(ui().Grid, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(boxes.texts().size(), 1);

    form->DbAppIni1()->OnLogoff(form->DbAppIni1());
    EXPECT_FALSE(ui().Record1->isEnabled());
    EXPECT_FALSE(popupShown());
    boxes.clear();
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();

    form->DbAppIni1()->OnLogon(form->DbAppIni1());
    EXPECT_TRUE(ui().Record1->isEnabled());
    EXPECT_TRUE(popupShown());
}

// "Connection" opens the logon dialog at full height; "About" the About box; "Exit" closes the
// window.
TEST_F(DeviceActionsTest, DataAndHelpMenuReachTheFramework)
{
    Open();
    // The start-up screen of the logon goes first; the framework opens one form at a time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->DbAppIni1()->currentForm() == nullptr; }, 10000));
    ModalDriver driver;
    driver.expect(QStringLiteral("StartupDialog"), [&](QWidget* dialog) {
        EXPECT_TRUE(child<QWidget>(dialog, "SetupButton")->isVisible());
        click(dialog, "CancelButton");
    });
    driver.expect(QStringLiteral("AboutForm"), [&](QWidget* dialog) { click(dialog, "CloseButton"); });
    ui().Connection1->trigger();
    ui().About1->trigger();
    ASSERT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_TRUE(ui().Grid->isEnabled());

    ui().Exit1->trigger();
    EXPECT_FALSE(form->isVisible());
}

// F1, as the Help menu's item says, opens the help on the control that has the focus: the list.
TEST_F(DeviceActionsTest, F1OpensTheHelpOfTheFocusedControl)
{
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->DbAppIni1()->currentForm() == nullptr; }, 10000));
    TApplication::setHelpFile(TestPaths::program(QStringLiteral("vigilo.hlp")));
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ui().Grid->setFocus();
    QTest::keyClick(ui().Grid, Qt::Key_F1);
    THelpViewer* viewer = form->DbAppIni1()->helpViewer();
    ASSERT_NE(viewer, nullptr) << boxes.texts().join(u'|').toStdString();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->currentAnchor(), QStringLiteral("List"));
    viewer->close();
    TApplication::setHelpFile(QString());
}

} // namespace
