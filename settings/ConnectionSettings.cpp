/*
 * Names the client and server settings files and reads and writes secrets, scrambled unless plain
 * secrets are on. It also reads the server's login, checking the file, the connection string and
 * its provider first. Problems are thrown as SettingsError.
 */
#include "settings/ConnectionSettings.h"

#include "settings/IniStore.h"
#include "settings/Scramble.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"

#include <QFileInfo>

namespace ConnectionSettings
{

QString clientFileName(const QString& programPath)
{
    const QFileInfo program(programPath);
    // Only the last suffix is replaced: "/opt/app/tool.x.bin" gives "/opt/app/tool.x.ini".
    return program.path() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".ini");
}

QString serverFileName(const QString& programFolder)
{
    return programFolder + QStringLiteral("/vigilo.ini");
}

bool plainSecrets(const IniStore& ini)
{
    return ini.readBool(Section, PlainSecretsKey, false);
}

QString readClientSecret(IniStore& ini, const QString& key, bool plainSecrets)
{
    const QString stored = ini.readString(Section, key, QString());
    // In scrambled mode the stored text is unscrambled before it is returned.
    if (!plainSecrets)
        return UnscrambleText(stored);
    // In plain mode a present value is written back through writeSecret, which scrambles it. An
    // absent key is not created.
    if (ini.valueExists(Section, key))
        writeSecret(ini, key, stored);
    return stored;
}

void writeSecret(IniStore& ini, const QString& key, const QString& value)
{
    ini.writeString(Section, key, ScrambleText(value));
}

SettingsError::SettingsError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

namespace
{

// A stored secret; a scrambled one that does not unscramble is an error, not an empty value.
QString serverSecret(const IniStore& ini, const QString& key, bool plain)
{
    const QString stored = ini.readString(Section, key, QString());
    // An empty or plain value is returned as stored, so a missing secret is not an error.
    if (plain || stored.isEmpty())
        return stored;
    const QString value = UnscrambleText(stored);
    // An empty unscramble result is taken to mean the stored text could not be unscrambled.
    if (value.isEmpty())
        throw SettingsError(
            QStringLiteral("%1 in section [%2] of the settings file %3 does not unscramble "
                           "(write it with \"vigilo-admin scramble\", or in plain text with RCT=1)")
                .arg(key, Section, ini.fileName()));
    return value;
}

} // namespace

ServerLogin readServerLogin(const IniStore& ini, const QString& previousUserName)
{
    const QString file = ini.fileName();
    // The checks run in order: read error, then a missing file, then an empty ConnectionString.
    // The last one looks at the stored text before any unscrambling.
    if (!ini.loadError().isEmpty())
        throw SettingsError(
            QStringLiteral("The settings file %1 cannot be read: %2").arg(file, ini.loadError()));
    if (!QFileInfo::exists(file))
        throw SettingsError(QStringLiteral("The settings file %1 does not exist").arg(file));
    if (ini.readString(Section, ConnectionStringKey, QString()).trimmed().isEmpty())
        throw SettingsError(QStringLiteral("The settings file %1 has no ConnectionString in section [%2]")
                                .arg(file, Section));
    const bool plain = plainSecrets(ini);
    ServerLogin login;
    login.connectionString = serverSecret(ini, ConnectionStringKey, plain);
    try {
        // The engine returned is not kept; the call only makes an unknown Provider throw DbError.
        // That error is rethrown as SettingsError naming the key, the section and the file.
        dbEngineFromProvider(ConnectionString(login.connectionString).value(QStringLiteral("Provider")));
    } catch (const DbError& error) {
        throw SettingsError(QStringLiteral("%1 (%2 in section [%3] of the settings file %4)")
                                .arg(error.message(), ConnectionStringKey, Section, file));
    }
    // The user name is never scrambled. When the key is absent the caller's previous name is kept.
    login.userName = ini.readString(Section, UserNameKey, previousUserName);
    login.password = serverSecret(ini, PasswordKey, plain);
    login.nativeLogin = ini.readBool(Section, ServerNativeLoginKey, false);
    return login;
}

} // namespace ConnectionSettings
