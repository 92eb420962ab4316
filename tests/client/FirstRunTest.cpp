// The client's first start: with no settings file to read it offers a local inventory, and Create
// leaves a settings file that the programs read as it is.
#include "client/TFirstRunDlg.h"
#include "settings/ConnectionSettings.h"
#include "settings/IniStore.h"
#include "settings/InstallPaths.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/Screenshot.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/WidgetDriving.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// Points the XDG config, config-dirs and data homes into one temporary folder, so every settings
// and inventory path the cases check lies under FHome.
class FirstRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a temporary folder no variable is set and the test stops here.
        ASSERT_TRUE(FHome.isValid());
        FConfigHome.set(QFile::encodeName(path(u"config"_s)));
        FConfigDirs.set(QFile::encodeName(path(u"etc"_s)));
        FDataHome.set(QFile::encodeName(path(u"data"_s)));
    }
    QString path(const QString& name) const { return FHome.filePath(name); }
    QString userSettings() const { return path(u"config/vigilo/vigilo.ini"_s); }
    // The client as it sits in the installed program folder, as opposed to a copy elsewhere.
    static QString installedClient() { return InstallPaths::installedProgramFolder() + u"/vigilo"_s; }

    // Runs the start's offer with a driver that answers the dialog, when it comes, with button.
    // Answers whether the dialog came, and puts the offer's result into created.
    bool offer(const QStringList& arguments, const QString& program, const char* button, bool& created)
    {
        // The driver is set up before offerIfNeeded so it can answer the modal dialog that call
        // opens. done() then tells whether that dialog ever came.
        ModalDriver driver;
        driver.expect(u"FirstRunDlg"_s, [button](QWidget* dialog) {
            saveScreenshot(dialog, u"client-first-run.png"_s);
            click(dialog, button);
        });
        created = TFirstRunDlg::offerIfNeeded(arguments, program);
        return driver.done();
    }

    QTemporaryDir FHome;
    ScopedEnv FConfigHome {"XDG_CONFIG_HOME"};
    ScopedEnv FConfigDirs {"XDG_CONFIG_DIRS"};
    ScopedEnv FDataHome {"XDG_DATA_HOME"};
};

TEST_F(FirstRunTest, OfferedToAClientWithoutItsSettingsFile)
{
    // A client outside the install folder, in copy/, which each case makes again before it runs.
    const QString copy = path(u"copy/vigilo"_s);
    const struct {
        const char* name;
        QStringList arguments;
        QString program;
        const char* existing; // a settings file there before, or nullptr
        const char* button;
        bool offered;
        // Where Create puts the settings file and the inventory it names, or nullptr.
        const char* settings;
        const char* inventory;
    } cases[] = {
        {"nothing anywhere, Create", {}, installedClient(), nullptr, "CreateButton", true,
            "config/vigilo/vigilo.ini", "data/vigilo/vigilo.db"},
        {"nothing anywhere, Cancel", {}, installedClient(), nullptr, "CancelButton", true, nullptr, nullptr},
        {"administrator's file", {}, installedClient(), "etc/vigilo/vigilo.ini", "CreateButton", false,
            nullptr, nullptr},
        {"user's file", {}, installedClient(), "config/vigilo/vigilo.ini", "CreateButton", false, nullptr,
            nullptr},
        {"file named on the command line", {u"/IniFile"_s, u"missing.ini"_s}, installedClient(), nullptr,
            "CreateButton", false, nullptr, nullptr},
        {"copy in a folder of its own, Create", {}, copy, nullptr, "CreateButton", true, "copy/vigilo.ini",
            "copy/vigilo.db"},
        {"copy in a folder of its own, Cancel", {}, copy, nullptr, "CancelButton", true, nullptr, nullptr},
        {"copy beside its file", {}, copy, "copy/vigilo.ini", "CreateButton", false, nullptr, nullptr},
        // A copy reads only the file beside it: the user's file is not its own.
        {"copy with only the user's file", {}, copy, "config/vigilo/vigilo.ini", "CreateButton", true,
            "copy/vigilo.ini", "copy/vigilo.db"},
    };
    // Each case starts from an empty home, with the folder wiped and copy/ remade, so no file left
    // by an earlier case counts.
    for (const auto& c : cases) {
        QDir(FHome.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path(u"copy"_s)));
        // An empty settings file is enough here: the cases expect the offer to be skipped when a
        // file is already in place.
        if (c.existing)
            SettingsFile::write(path(QLatin1String(c.existing)), {});
        bool created = false;
        EXPECT_EQ(offer(c.arguments, c.program, c.button, created), c.offered) << c.name;
        // A settings file is made only when the dialog was offered and Create was pressed, which
        // is exactly when the case names a place for it.
        EXPECT_EQ(created, c.settings != nullptr) << c.name;
        // The user's file exists afterwards only if Create wrote it there or the case wrote it
        // beforehand. A copy with only the user's file keeps that file untouched and writes its
        // own file beside itself.
        EXPECT_EQ(QFileInfo::exists(userSettings()),
            (c.settings && QLatin1String(c.settings) == "config/vigilo/vigilo.ini"_L1)
                || (c.existing && QLatin1String(c.existing) == "config/vigilo/vigilo.ini"_L1))
            << c.name;
        if (c.settings) {
            // The file is read back as the programs read it. The connection string must name the
            // inventory by its full path under the temporary home, such as data/vigilo/vigilo.db
            // for the installed client.
            const auto login = ConnectionSettings::readServerLogin(IniStore(path(QLatin1String(c.settings))));
            EXPECT_EQ(
                login.connectionString, u"Provider=SQLite;Data Source="_s + path(QLatin1String(c.inventory)))
                << c.name;
            EXPECT_TRUE(QFileInfo::exists(path(QLatin1String(c.inventory)))) << c.name;
        }
    }
}

TEST_F(FirstRunTest, AFailedCreateIsShownAndLeavesNoSettingsFile)
{
    // An ordinary file stands where the data home should be a folder, so no inventory folder can
    // be made under it.
    QFile blocker(path(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    FDataHome.set(QFile::encodeName(blocker.fileName()));
    MessageBoxRecorder boxes;
    // created starts true so the check below shows that the failed Create set it back to false.
    bool created = true;
    EXPECT_TRUE(offer({}, installedClient(), "CreateButton", created));
    EXPECT_FALSE(created);
    // Exactly one message box is expected, and its text must name the path that blocked the
    // inventory.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(blocker.fileName())) << boxes.texts().first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(userSettings()));
}

} // namespace
