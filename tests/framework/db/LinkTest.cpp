/*
 * Checks how TADOLink opens, closes and edits the connection it is handed. NativeLogon decides
 * whether the link's own UserName and Password are passed or the connection string's credentials
 * stand alone. Setting another connection closes the previous one, and a destroyed connection
 * leaves the link with none. EditConnectionString returns true only when the dialog is confirmed
 * with a different string, and then the link disconnects.
 */
#include "framework/db/TADOLink.h"

#include "framework/db/TConnectionDialog.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WidgetDriving.h"
#include "tests/support/TempInventory.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

TEST(ADOLink, NativeLogonPassesNoCredentials)
{
    // Uses PostgreSQL only, because this test needs a logon that refuses an unknown user.
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection connection;
    TADOLink link;
    link.setConnection(&connection);
    link.ConnectionString = inventory.connectionString(); // holds working credentials
    link.UserName = u"nosuchuser"_s;
    link.Password = u"Badpass-1"_s;

    // With NativeLogon, the link's bad name and password are not passed, so the string's working
    // credentials connect.
    link.NativeLogon = true;
    link.Connect();
    EXPECT_TRUE(link.IsConnected());

    // Without NativeLogon, the bad credentials reach the server. The error must name the user but
    // must not contain the password.
    link.NativeLogon = false;
    try {
        link.Connect();
        ADD_FAILURE() << "the link's credentials were not passed";
    } catch (const DbError& e) {
        const QString message = e.message();
        EXPECT_TRUE(message.contains(u"nosuchuser"_s)) << message.toStdString();
        EXPECT_FALSE(message.contains(u"Badpass-1"_s)) << message.toStdString();
    }
    // Connect closed the first connection before it failed.
    EXPECT_FALSE(link.IsConnected());
}

TEST(ADOLink, ConnectDisconnectAndNoConnection)
{
    TempInventory inventory(DbEngine::SQLite);
    TADOLink link;
    link.ConnectionString = inventory.connectionString();
    // With no connection set, Connect does nothing and editing the string returns false.
    link.Connect(); // nothing to open
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.EditConnectionString());

    auto first = std::make_unique<DbConnection>();
    DbConnection second;
    link.setConnection(first.get());
    link.Connect();
    EXPECT_TRUE(first->isOpen());
    EXPECT_EQ(first->connectionString(), inventory.connectionString());
    // Another connection closes the one before.
    link.setConnection(&second);
    EXPECT_FALSE(first->isOpen());
    link.Connect();
    EXPECT_TRUE(link.IsConnected());
    link.Disconnect();
    EXPECT_FALSE(second.isOpen());

    link.setConnection(first.get());
    // Destroying the connection the link points to leaves Connection() null.
    first.reset();
    EXPECT_EQ(link.Connection(), nullptr);
    EXPECT_FALSE(link.IsConnected());
}

TEST(ADOLink, EditConnectionStringCountsEveryChangeCaseIncluded)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection connection;
    TADOLink link;
    link.setConnection(&connection);
    link.ConnectionString = inventory.connectionString();
    link.Connect();
    const QString original = link.ConnectionString;
    QString changed = original;
    // Only the case of the provider differs, yet the third dialog still counts this as a change.
    changed.replace(u"Provider=SQLite"_s, u"provider=sqlite"_s);

    ModalDriver driver;
    // The driver answers three dialogs in the order expected: Cancel after editing, then OK
    // unchanged, then OK with the changed string.
    driver.expect(u"ConnectionDialog"_s, [&](QWidget* dialog) {
        EXPECT_EQ(qobject_cast<TConnectionDialog*>(dialog)->ConnectionString(), original);
        qobject_cast<TConnectionDialog*>(dialog)->setConnectionString(changed);
        dialog->findChild<QPushButton*>(u"CancelButton"_s)->click();
    });
    driver.expect(u"ConnectionDialog"_s, [&](QWidget* dialog) {
        dialog->findChild<QPushButton*>(u"OKButton"_s)->click(); // unchanged
    });
    driver.expect(u"ConnectionDialog"_s, [&](QWidget* dialog) {
        qobject_cast<TConnectionDialog*>(dialog)->setConnectionString(changed);
        dialog->findChild<QPushButton*>(u"OKButton"_s)->click();
    });
    EXPECT_FALSE(link.EditConnectionString());
    EXPECT_TRUE(link.IsConnected());
    EXPECT_FALSE(link.EditConnectionString());
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(link.ConnectionString, original);

    // A confirmed change writes the new string to both the link and the connection and
    // disconnects, so the next Connect uses it.
    EXPECT_TRUE(link.EditConnectionString());
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(link.ConnectionString, changed);
    EXPECT_EQ(connection.connectionString(), changed);
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    link.Connect();
    EXPECT_TRUE(link.IsConnected());
}

} // namespace
