#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

class IniStore;

// The section "Connection" of the settings file, the one place that spells its keys for both
// programs, with the rules for reading the connection: the secrets (ConnectionString, Password)
// are stored scrambled, except while "RCT" is set, which marks values written by hand in plain
// text; the client writes them back scrambled and removes "RCT".
namespace ConnectionSettings
{

inline const QString Section = QStringLiteral("Connection");
inline const QString ConnectionStringKey = QStringLiteral("ConnectionString");
inline const QString UserNameKey = QStringLiteral("UserName");
inline const QString PasswordKey = QStringLiteral("Password");
inline const QString PlainSecretsKey = QStringLiteral("RCT");
// Open without user name and password. The two programs have always spelled this differently,
// and installations keep both keys: the client "NativeLogon", the server "NativeLogin".
inline const QString ClientNativeLogonKey = QStringLiteral("NativeLogon");
inline const QString ServerNativeLoginKey = QStringLiteral("NativeLogin");
// The client's logon choices, the machine its stored logon belongs to, its help and language.
inline const QString DoLogonKey = QStringLiteral("DoLogon");
inline const QString SingleSignOnKey = QStringLiteral("SingleSignOn");
inline const QString SaveLogonKey = QStringLiteral("SaveLogon");
inline const QString SkipPromptKey = QStringLiteral("SkipPrompt");
inline const QString MachineKey = QStringLiteral("HDS");
inline const QString HelpFileKey = QStringLiteral("HelpFile");
inline const QString LanguageKey = QStringLiteral("Language");
// Every key above: the man pages name each one, and a test holds them to it.
inline const QStringList Keys {ConnectionStringKey, UserNameKey, PasswordKey, PlainSecretsKey,
    ClientNativeLogonKey, ServerNativeLoginKey, DoLogonKey, SingleSignOnKey, SaveLogonKey, SkipPromptKey,
    MachineKey, HelpFileKey, LanguageKey};

// The client's settings file: its program's path with the extension replaced by ".ini".
QString clientFileName(const QString& programPath);
// The server's settings file: always "vigilo.ini" beside the server.
QString serverFileName(const QString& programFolder);

// Whether the secrets are in plain text ("RCT" set).
bool plainSecrets(const IniStore& ini);
// A secret as the client reads it: plain while plainSecrets (and then stored back scrambled, so
// the file holds no plain secret after the client's run), else unscrambled.
QString readClientSecret(IniStore& ini, const QString& key, bool plainSecrets);
// Stores a secret scrambled.
void writeSecret(IniStore& ini, const QString& key, const QString& value);

// A settings file that gives the server no connection; the text names the file and the cause.
class SettingsError : public std::runtime_error
{
public:
    explicit SettingsError(const QString& message);
};

// What the server needs to open the inventory.
struct ServerLogin {
    QString connectionString;
    QString userName;
    QString password;
    bool nativeLogin = false;
};

// Reads the server's connection; a file without UserName keeps previousUserName. Throws
// SettingsError for a missing or unreadable file, a missing or empty ConnectionString, and a
// secret that does not unscramble.
ServerLogin readServerLogin(const IniStore& ini, const QString& previousUserName = QString());

} // namespace ConnectionSettings
