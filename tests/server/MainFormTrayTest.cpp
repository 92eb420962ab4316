// The server's menu and tooltip in the notification area, and errors that reach its event loop.
#include "server/TMainFormTray.h"

#include "platform/autostart/Autostart.h"
#include "server/TMainForm.h"
#include "server/TPulsarApplication.h"
#include "server/TTrayIcon.h"

#include "tests/support/ScopedEnv.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// A main form and its tray built fresh for each test inside a temporary folder, with every status
// the form shows collected in FStatuses.
class MainFormTrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        // Both variables point into the temporary folder and are set before the form is made, so
        // any autostart entry a test writes stays under it.
        FConfigDirs.set(QFile::encodeName(FFolder.filePath(QStringLiteral("xdg"))));
        FRuntimeDir.set(QFile::encodeName(FFolder.path()));
        FForm = std::make_unique<TMainForm>(
            FFolder.filePath(QStringLiteral("vigilo.ini")), QStringLiteral("/opt/vigilo/pulsar"));
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::green);
        FTray = std::make_unique<TMainFormTray>(*FForm, QIcon(pixmap));
        QObject::connect(
            FForm.get(), &TMainForm::statusShown, [this](const QString& text) { FStatuses << text; });
        // Routing application errors to the form's AppException is what turns a failing menu
        // command into a status in ErrorOfACommandBecomesTheStatus.
        app()->OnException
            = [this](QObject* sender, const QString& message) { FForm->AppException(sender, message); };
    }
    void TearDown() override
    {
        // Cleared first because the handler captures this; the tray goes before the form because
        // it was built on a reference to it.
        app()->OnException = nullptr;
        FTray.reset();
        FForm.reset();
    }

    // The cast holds only if the running application object is a TPulsarApplication.
    static TPulsarApplication* app() { return static_cast<TPulsarApplication*>(qApp); }
    QAction* item(const char* name)
    {
        // Actions are found by object name, so this returns nullptr for a name the menu does not
        // hold.
        return FTray->PopupMenu1()->findChild<QAction*>(QString::fromLatin1(name));
    }

    // A right click on the icon; the menu is closed again from its own event loop.
    void rightClick()
    {
        // Queued before the clicks so it is already pending when the menu runs its loop; with the
        // menu as context the timer is dropped if the menu is destroyed first.
        QTimer::singleShot(0, FTray->PopupMenu1(), [this] { FTray->PopupMenu1()->close(); });
        FTray->TrayIcon1()->trayNotify(TTrayIcon::WM_RBUTTONDOWN);
        FTray->TrayIcon1()->trayNotify(TTrayIcon::WM_RBUTTONUP);
    }
    // Choosing an item: the command reaches the form as a posted call.
    void choose(const char* name)
    {
        item(name)->trigger();
        QCoreApplication::processEvents();
    }

    QTemporaryDir FFolder;
    ScopedEnv FConfigDirs {"XDG_CONFIG_DIRS"};
    ScopedEnv FRuntimeDir {"XDG_RUNTIME_DIR"};
    QStringList FStatuses;
    std::unique_ptr<TMainForm> FForm;
    std::unique_ptr<TMainFormTray> FTray;
};

} // namespace

TEST_F(MainFormTrayTest, MenuHasTheFiveItemsInOrder)
{
    QStringList items;
    for (QAction* action : FTray->PopupMenu1()->actions())
        items << action->objectName() + u'=' + action->text();
    // Pairs of object name and caption check both at once, in the menu's order.
    EXPECT_EQ(items,
        QStringList({u"Restart1=Restart"_s, u"Stop1=Stop"_s, u"Close1=Close"_s, u"AutoStart1=Auto Start"_s,
            u"StopAutoStart1=Stop Auto Start"_s}));
    EXPECT_EQ(FTray->TrayIcon1()->PopupMenu(), FTray->PopupMenu1());
    EXPECT_TRUE(FTray->TrayIcon1()->Visible());
}

TEST_F(MainFormTrayTest, StatusBecomesTheWrappedHint)
{
    FForm->ShowStatus(QStringLiteral("The quick brown fox jumps over the lazy dog again!"));
    EXPECT_EQ(
        FTray->TrayIcon1()->Hint(), QStringLiteral("The quick brown fox jumps over the lazy\r\ndog again!"));
    const QString unbroken(70, u'x');
    FForm->ShowStatus(unbroken);
    // A text with no space cannot be wrapped and is cut to its first 63 characters.
    EXPECT_EQ(FTray->TrayIcon1()->Hint(), unbroken.left(63));
}

TEST_F(MainFormTrayTest, AutoStartItemsFollowTheEntry)
{
    // No autostart folder: neither item.
    rightClick();
    // Each check comes after a fresh right click on the icon.
    EXPECT_FALSE(item("AutoStart1")->isEnabled());
    EXPECT_FALSE(item("StopAutoStart1")->isEnabled());

    ASSERT_TRUE(QDir().mkpath(Autostart::folder()));
    rightClick();
    EXPECT_TRUE(item("AutoStart1")->isEnabled());
    EXPECT_FALSE(item("StopAutoStart1")->isEnabled());

    choose("AutoStart1");
    QFile entry(Autostart::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The Exec line quotes the executable path given to the form's constructor.
    EXPECT_TRUE(entry.readAll().contains("\nExec=\"/opt/vigilo/pulsar\"\n"));
    rightClick();
    EXPECT_FALSE(item("AutoStart1")->isEnabled());
    EXPECT_TRUE(item("StopAutoStart1")->isEnabled());

    choose("StopAutoStart1");
    EXPECT_FALSE(Autostart::exists());
}

TEST_F(MainFormTrayTest, ErrorOfACommandBecomesTheStatus)
{
    // The autostart folder cannot be made: a file stands where it belongs.
    ASSERT_TRUE(QDir().mkpath(FFolder.filePath(QStringLiteral("xdg"))));
    // An empty file at the folder's own path keeps the folder from being made.
    QFile blocker(Autostart::folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    choose("AutoStart1");
    ASSERT_FALSE(FStatuses.isEmpty());
    EXPECT_TRUE(FStatuses.last().startsWith(QStringLiteral("Cannot write the autostart entry ")))
        << FStatuses.last().toStdString();
    // The suffix is added on the way through OnException and AppException, as the form reports the
    // error.
    EXPECT_TRUE(FStatuses.last().endsWith(QStringLiteral(" in TMainForm - Service Stopped")))
        << FStatuses.last().toStdString();
    // Only the start is compared because the hint is wrapped and cut.
    EXPECT_EQ(FTray->TrayIcon1()->Hint().left(32), QStringLiteral("Cannot write the autostart entry"));
}

TEST_F(MainFormTrayTest, RestartAndStopFromTheMenu)
{
    choose("Restart1");
    QCoreApplication::processEvents();
    EXPECT_TRUE(FForm->timerActive());
    choose("Stop1");
    QCoreApplication::processEvents();
    EXPECT_FALSE(FForm->timerActive());
    // The last status after Stop is the one that says the server stopped.
    EXPECT_EQ(FStatuses.last(), QStringLiteral("Ping Server Stopped"));
}
