// The client's desktop notices of the "Alert" tab's changes, through a fake notification service
// on a session bus of the test's own.
#include "client/AlertNotices.h"

#include "tests/client/MainWindowFixture.h"

#include "inventory/DeviceParents.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/WidgetDriving.h"

#include "client/ListColumns.h"
#include "inventory/Acknowledgements.h"
#include "inventory/MaintenanceWindows.h"
#include "platform/machine/Clock.h"
#include "platform/machine/UserNames.h"

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLineEdit>
#include <QSignalSpy>

#include "platform/notify/DesktopNotifier.h"

using ClientDevices::at;
using Devices::Device;

namespace
{

// Stands for the desktop's notification service and records what it is asked.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString method;
        QString application;
        QString summary;
        QString body;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString& application, uint, const QString&, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap&, int)
    {
        calls.append({QStringLiteral("Notify"), application, summary, body});
        return uint(calls.size());
    }
    QStringList GetCapabilities()
    {
        calls.append({QStringLiteral("GetCapabilities"), {}, {}, {}});
        return {QStringLiteral("body")};
    }
};

class AlertNoticesTest : public MainWindowFixture, public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FBus = new PrivateSessionBus; }
    static void TearDownTestSuite()
    {
        delete FBus;
        FBus = nullptr;
    }

    void SetUp() override
    {
        if (!FBus->unavailableReason().isEmpty())
            GTEST_SKIP() << FBus->unavailableReason().toStdString();
        prepare(DbEngine::SQLite);
        writeSettings(QStringLiteral("1"));
    }
    void TearDown() override
    {
        Close();
        if (FService) {
            FService->unregisterService(DesktopNotifier::Service);
            QDBusConnection::disconnectFromBus(FService->name());
        }
    }

    // The fake service on a connection of its own, as a desktop's service is another program.
    void startService()
    {
        FService = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("fake-notifications-%1").arg(++FConnections)));
        ASSERT_TRUE(FService->isConnected()) << FService->lastError().message().toStdString();
        ASSERT_TRUE(
            FService->registerObject(DesktopNotifier::Path, &service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(FService->registerService(DesktopNotifier::Service));
    }

    // A call after whatever the client has sent so far: messages of one connection arrive in
    // order, so once this one is in, any notice sent before it is too.
    void marker()
    {
        const QDBusMessage call = QDBusMessage::createMethodCall(DesktopNotifier::Service,
            DesktopNotifier::Path, DesktopNotifier::Service, QStringLiteral("GetCapabilities"));
        QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call));
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, 20000));
    }
    QStringList methods() const
    {
        QStringList methods;
        for (const auto& call : service.calls)
            methods << call.method;
        return methods;
    }
    void reRead() { tick(RefreshCycle::RefreshTicks + 1); }

    // Answered at its last attempt, or not.
    static Device answering(const QString& name, bool answered, int number)
    {
        return {.address = QStringLiteral("10.0.0.%1").arg(number),
            .nextPing = ClientDevices::dayAhead(),
            .lastPing = answered ? at(12, 0, 0) : at(11, 0, 0),
            .name = name,
            .pingedAt = at(12, 0, 0)};
    }
    void setAnswered(int key, bool answered)
    {
        db().execute(QStringLiteral("update AssetList set LastPing = %1 where AutoInc = %2")
                         .arg(answered ? at(12, 0, 0) : at(11, 0, 0), 0, 'f', 10)
                         .arg(key));
    }

    static inline PrivateSessionBus* FBus = nullptr;
    static inline int FConnections = 0;
    FakeNotifications service;
    std::unique_ptr<QDBusConnection> FService;
};

// Nothing on the first read after logon; then one notice per re-read that found a change, naming
// the devices that came onto the tab and those that left it, the first few by name; nothing for a
// re-read that found none.
TEST_F(AlertNoticesTest, ANoticeNamesTheDevicesThatCameAndWent)
{
    startService();
    const int router = add(answering(QStringLiteral("router"), true, 1));
    const int printer = add(answering(QStringLiteral("printer"), false, 2));
    QList<int> cameras;
    for (int i = 0; i < AlertNotices::NamesShown + 2; ++i)
        cameras << add(answering(QStringLiteral("camera %1").arg(i), true, 10 + i));
    Open();
    marker();
    EXPECT_EQ(methods(), QStringList {QStringLiteral("GetCapabilities")});

    setAnswered(router, false);
    setAnswered(printer, true);
    reRead();
    reRead();
    for (int camera : cameras)
        setAnswered(camera, false);
    reRead();
    marker();

    ASSERT_EQ(methods(),
        QStringList({QStringLiteral("GetCapabilities"), QStringLiteral("Notify"), QStringLiteral("Notify"),
            QStringLiteral("GetCapabilities")}));
    EXPECT_EQ(service.calls[1].application, QStringLiteral("Vigilo"));
    EXPECT_EQ(service.calls[1].summary, QStringLiteral("Alert tab: 1 new, 1 cleared"));
    EXPECT_EQ(service.calls[1].body, QStringLiteral("New: router (10.0.0.1)\nCleared: printer (10.0.0.2)"));
    EXPECT_EQ(service.calls[2].summary, QStringLiteral("Alert tab: 7 new"));
    EXPECT_EQ(service.calls[2].body,
        QStringLiteral("New: camera 0 (10.0.0.10), camera 1 (10.0.0.11), camera 2 (10.0.0.12), "
                       "camera 3 (10.0.0.13), camera 4 (10.0.0.14) and 2 more"));
}

// A device is news only when it goes down or comes up by the server's alert rule, and never for
// what the operator did in this client: the "Alert" tab lists more than that.
TEST_F(AlertNoticesTest, NoNoticeForDevicesThatAreNotDownNorForTheOperatorsOwnChanges)
{
    startService();
    const int late = add(answering(QStringLiteral("late"), true, 1));
    const int down = add(answering(QStringLiteral("down"), false, 2));
    const int edited = add(answering(QStringLiteral("edited"), false, 3));
    Open();
    const std::function<void()> changes[] = {
        // Added or imported: never tried, not down, though listed on the tab.
        [&] { add({.address = QStringLiteral("10.0.0.9"), .name = QStringLiteral("new")}); },
        // Silent for less than twice its interval: yellow, not down.
        [&] {
            db().execute(QStringLiteral("update AssetList set LastPing = %1 where AutoInc = %2")
                             .arg(at(11, 59, 30), 0, 'f', 10)
                             .arg(late));
        },
        // The operator deletes a device that is down.
        [&] {
            chooseTab(QStringLiteral("Alert"));
            ASSERT_TRUE(form->GridData()->locate(QStringLiteral("AutoInc"), down));
            boxes.queueAnswer(QMessageBox::Yes);
            form->Delete1Click();
        },
        // The operator stops pinging a device that is down, in the edit dialog.
        [&] {
            chooseTab(QStringLiteral("Alert"));
            ASSERT_TRUE(form->GridData()->locate(QStringLiteral("AutoInc"), edited));
            ModalDriver driver;
            driver.expect(QStringLiteral("EditDlg"), [](QWidget* dialog) {
                child<QCheckBox>(dialog, "PingCheck")->click();
                click(dialog, "SaveButton");
                click(dialog, "CloseButton");
            });
            ui().Edit1->trigger();
            ASSERT_TRUE(driver.done()) << driver.failure().toStdString();
        },
    };
    for (const auto& change : changes) {
        change();
        reRead();
    }
    EXPECT_EQ(listed(), QStringList({QStringLiteral("late"), QStringLiteral("new")})) << "still on the tab";
    // Whereas a device that goes down is told.
    setAnswered(late, false);
    reRead();
    marker();
    ASSERT_EQ(methods(), QStringList({QStringLiteral("Notify"), QStringLiteral("GetCapabilities")}));
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("Alert tab: 1 new"));
    EXPECT_EQ(service.calls[0].body, QStringLiteral("New: late (10.0.0.1)"));
}

// The operator acknowledges the device that went down, with a comment, on the "Alert" tab: its row
// says so, and it is no news, neither while it stays down nor when it answers, which clears the
// acknowledgement by itself; down again later, it is news again.
TEST_F(AlertNoticesTest, AnAcknowledgedDeviceIsNoNewsUntilItHasBeenUpAgain)
{
    startService();
    const int router = add(answering(QStringLiteral("router"), true, 1));
    Open();
    setAnswered(router, false);
    reRead();
    chooseTab(QStringLiteral("Alert"));
    ASSERT_TRUE(form->GridData()->locate(QStringLiteral("AutoInc"), router));
    ModalDriver driver;
    driver.expect(QStringLiteral("AckDlg"), [](QWidget* dialog) {
        child<QLineEdit>(dialog, "CommentEdit")->setText(QStringLiteral("on it"));
        static_cast<QDialog*>(dialog)->accept();
    });
    form->findChild<QAction*>(QStringLiteral("Acknowledge1"))->trigger();
    ASSERT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_EQ(form->deviceList().cellLook(0, ListColumn::DeviceName).mark,
        QStringLiteral("acknowledged by %1: on it").arg(UserNames::current()));
    reRead();
    setAnswered(router, true);
    reRead();
    EXPECT_TRUE(Acknowledgements::standing(db()).isEmpty());
    // Down again: its last answer is later than the one it was acknowledged at.
    db().execute(QStringLiteral("update AssetList set LastPing = %1 where AutoInc = %2")
                     .arg(at(11, 30, 0), 0, 'f', 10)
                     .arg(router));
    reRead();
    marker();
    ASSERT_EQ(methods(),
        QStringList({QStringLiteral("Notify"), QStringLiteral("Notify"), QStringLiteral("GetCapabilities")}));
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("Alert tab: 1 new"));
    EXPECT_EQ(service.calls[1].summary, QStringLiteral("Alert tab: 1 new"));
}

// A device that goes down inside a maintenance window of its own is no news, and the list says
// until when it is in maintenance.
TEST_F(AlertNoticesTest, ADeviceInMaintenanceIsNoNewsAndItsRowSaysUntilWhen)
{
    startService();
    const int router = add(answering(QStringLiteral("router"), true, 1));
    Open();
    const QDate today = QDate::currentDate();
    Clock::setNow(QDateTime(today, QTime(12, 0)));
    MaintenanceWindow window;
    window.device = router;
    window.from = QDateTime(today, QTime(11, 0)).toUTC();
    window.to = QDateTime(today, QTime(13, 30)).toUTC();
    MaintenanceWindows::add(db(), window);
    setAnswered(router, false);
    reRead();
    chooseTab(QStringLiteral("Alert"));
    const QString mark = form->deviceList().cellLook(0, ListColumn::DeviceName).mark;
    Clock::reset();
    EXPECT_EQ(mark, QStringLiteral("maintenance until 13:30"));
    marker();
    EXPECT_EQ(methods(), QStringList {QStringLiteral("GetCapabilities")});
}

// Notifications=0 in [preferences]: no notice at all.
TEST_F(AlertNoticesTest, ThePreferenceTurnsThemOff)
{
    startService();
    writeSettings(QStringLiteral("0"));
    const int router = add(answering(QStringLiteral("router"), true, 1));
    Open();
    setAnswered(router, false);
    reRead();
    marker();
    EXPECT_EQ(methods(), QStringList {QStringLiteral("GetCapabilities")});
}

// A router goes down with the devices behind it: the notice names the router alone; back up, the
// one device still silent behind it is news then.
TEST_F(AlertNoticesTest, DevicesBehindAParentThatIsDownAreNoNewsOfTheirOwn)
{
    startService();
    const int router = add(answering(QStringLiteral("router"), true, 1));
    const int phone = add(answering(QStringLiteral("phone"), true, 2));
    const int camera = add(answering(QStringLiteral("camera"), true, 3));
    for (const int child : {phone, camera})
        ASSERT_EQ(DeviceParents::set(db(), child, QStringLiteral("10.0.0.1")), QString());
    Open();
    for (const int device : {router, phone, camera})
        setAnswered(device, false);
    reRead();
    setAnswered(router, true);
    setAnswered(phone, true);
    reRead();
    marker();
    ASSERT_EQ(methods().count(QStringLiteral("Notify")), 2) << methods().join(u' ').toStdString();
    EXPECT_EQ(service.calls[0].body, QStringLiteral("New: router (10.0.0.1)"));
    EXPECT_EQ(service.calls[1].body, QStringLiteral("New: camera (10.0.0.3)\nCleared: router (10.0.0.1)"));
}

// A desktop without a notification service: the notice is handed to the fallback (the tray's
// balloon) instead of being lost.
TEST_F(AlertNoticesTest, WithoutAServiceTheNoticeGoesElsewhere)
{
    DesktopNotifier notifier(QStringLiteral("Vigilo"));
    QSignalSpy unavailable(&notifier, &DesktopNotifier::unavailable);
    notifier.notify(QStringLiteral("summary"), QStringLiteral("body"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unavailable.size() == 1; }, 20000));
    EXPECT_EQ(unavailable[0], (QVariantList {QStringLiteral("summary"), QStringLiteral("body")}));
}

} // namespace

#include "AlertNoticesTest.moc"
