/*
 * Makes a first local setup: createInventory makes the folder and the inventory tables in a SQLite
 * file, then writeSettings writes the user's settings naming it. create() does nothing when the
 * settings file already exists. If writing the settings fails, it removes the inventory file only
 * when that file did not exist before, then rethrows.
 */
#include "settings/LocalSetup.h"

#include "settings/ConnectionSettings.h"
#include "settings/IniStore.h"
#include "settings/InstallPaths.h"
#include "inventory/InventoryCreation.h"
#include "settings/PulsarSettings.h"
#include "settings/WebSettings.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

// The inventory's tables; true when they were created, false when the file had them already.
bool createInventory(const QString& file)
{
    // mkpath also returns true for a folder that exists already, so only a real failure throws.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw LocalSetupError(
            QStringLiteral("Cannot create the folder %1").arg(QFileInfo(file).absolutePath()));
    DbConnection connection;
    connection.setConnectionString(ConnectionString::forSqliteFile(file));
    try {
        return createInventoryTables(connection);
    } catch (const DbError& error) {
        // DbError becomes LocalSetupError so callers catch one type.
        throw LocalSetupError(error.message());
    }
}

// The same choices as the settings file of a developer's first start: log on at once without
// user name and password (the file is the user's own), and ping many devices side by side.
void writeSettings(const QString& settingsFile, const QString& inventoryFile, const QString& webListen)
{
    using namespace ConnectionSettings;
    IniStore ini(settingsFile);
    // Naming the same file as an explicit target makes updateFile() create the missing folder,
    // which it does only for such a target.
    ini.writeTo(settingsFile);
    // The connection string goes through writeSecret, so it is stored scrambled, unlike the plain
    // settings after it.
    writeSecret(ini, ConnectionStringKey, ConnectionString::forSqliteFile(inventoryFile));
    ini.writeBool(Section, ClientNativeLogonKey, true);
    ini.writeBool(Section, ServerNativeLoginKey, true);
    ini.writeBool(Section, DoLogonKey, true);
    ini.writeBool(Section, SkipPromptKey, true);
    ini.writeInteger(PulsarSettings::Section, PulsarSettings::ParallelKey, 1000);
    if (!webListen.isEmpty())
        ini.writeString(WebSettings::Section, WebSettings::ListenKey, webListen);
    try {
        ini.updateFile();
    } catch (const std::exception& error) {
        throw LocalSetupError(QString::fromUtf8(error.what()));
    }
}

} // namespace

LocalSetupError::LocalSetupError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString LocalSetup::settingsFile()
{
    return InstallPaths::userSettingsFile();
}

QString LocalSetup::inventoryFile()
{
    return InstallPaths::userDataFolder() + QStringLiteral("/vigilo.db");
}

LocalSetup::Result LocalSetup::create(const QString& webListen)
{
    return create(settingsFile(), inventoryFile(), webListen);
}

LocalSetup::Result LocalSetup::create(
    const QString& settingsFile, const QString& inventoryFile, const QString& webListen)
{
    Result result {settingsFile, inventoryFile};
    if (QFileInfo::exists(result.settingsFile))
        return result;
    // Checked before creation, so an inventory that existed is never removed below, even if this
    // run added its tables.
    const bool newFile = !QFileInfo::exists(result.inventoryFile);
    result.inventoryCreated = createInventory(result.inventoryFile);
    try {
        writeSettings(result.settingsFile, result.inventoryFile, webListen);
    } catch (const LocalSetupError&) {
        if (newFile)
            QFile::remove(result.inventoryFile);
        throw;
    }
    result.settingsCreated = true;
    return result;
}
