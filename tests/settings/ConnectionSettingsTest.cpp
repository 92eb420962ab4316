#include "settings/ConnectionSettings.h"
#include "settings/PulsarSettings.h"

#include "settings/IniStore.h"
#include "settings/Scramble.h"
#include "tests/support/SettingsFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// The path of a settings file in dir holding text.
QString settingsIn(const QTemporaryDir& dir, const QByteArray& text)
{
    return SettingsFile::write(dir.filePath(QStringLiteral("vigilo.ini")), text);
}

struct ServerCase {
    const char* name;
    const char* file; // nullptr: no settings file at all
    const char* expected; // the error's distinctive words, or the connection string read
    bool fails;
};

// Every way a settings file can give the server no connection says which file and what is wrong.
TEST(ConnectionSettings, ServerReadsTheConnectionOrSaysWhatIsWrongWithTheFile)
{
    const QString scrambled = ScrambleText(QStringLiteral("Provider=SQLite;Data Source=a.db"));
    const QByteArray good = "[Connection]\nConnectionString=" + scrambled.toLatin1() + "\nNativeLogin=1\n";
    const QByteArray lower = "[Connection]\nConnectionString=" + scrambled.toLower().toLatin1() + "\n";
    const ServerCase cases[] = {
        {"missing file", nullptr, "does not exist", true},
        {"empty file", "", "has no ConnectionString in section [Connection]", true},
        {"empty value", "[Connection]\nConnectionString=\n", "has no ConnectionString", true},
        {"not scrambled", "[Connection]\nConnectionString=Provider=SQLite\n", "does not unscramble", true},
        {"lower-case hex", lower.constData(), "does not unscramble", true},
        {"plain with RCT", "[Connection]\nRCT=1\nConnectionString=Provider=SQLite;Data Source=b.db\n",
            "Provider=SQLite;Data Source=b.db", false},
        {"scrambled", good.constData(), "Provider=SQLite;Data Source=a.db", false},
    };
    for (const ServerCase& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vigilo.ini"));
        if (c.file)
            SettingsFile::write(path, c.file);
        const QString expected = QString::fromUtf8(c.expected);
        try {
            const auto login = ConnectionSettings::readServerLogin(IniStore(path));
            EXPECT_FALSE(c.fails) << c.name;
            EXPECT_EQ(login.connectionString, expected) << c.name;
        } catch (const ConnectionSettings::SettingsError& error) {
            const QString text = QString::fromUtf8(error.what());
            EXPECT_TRUE(c.fails) << c.name << ": " << error.what();
            EXPECT_TRUE(text.contains(expected) && text.contains(path)) << c.name << ": " << error.what();
        }
    }
}

// The client takes plain secrets while RCT is set and keeps them scrambled from then on.
TEST(ConnectionSettings, ClientScramblesPlainSecretsBack)
{
    QTemporaryDir dir;
    IniStore ini(dir.filePath(QStringLiteral("vigilo.ini")));
    ini.writeString(ConnectionSettings::Section, ConnectionSettings::PasswordKey, QStringLiteral("secret"));
    EXPECT_EQ(ConnectionSettings::readClientSecret(ini, ConnectionSettings::PasswordKey, true), u"secret");
    const QString stored
        = ini.readString(ConnectionSettings::Section, ConnectionSettings::PasswordKey, QString());
    EXPECT_NE(stored, u"secret");
    EXPECT_EQ(ConnectionSettings::readClientSecret(ini, ConnectionSettings::PasswordKey, false), u"secret");
}

} // namespace

namespace
{

struct PaceCase {
    const char* file;
    int parallel;
    int rate;
    // The problems told, each as the start of its sentence, in order.
    QStringList told = {};
};

// Anything but a sensible number of requests in flight means one at a time; a rate that is no
// rate is the default one, and values beyond what the socket can tell apart are cut. Every value
// written that is not used as written is told: its key, the file and what is used instead.
TEST(PulsarSettings, PaceComesFromThePulsarSection)
{
    const PaceCase cases[] = {
        {"", 1, PulsarSettings::DefaultRate},
        {"[Pulsar]\nParallel=0\n", 1, PulsarSettings::DefaultRate},
        {"[Pulsar]\nParallel=-5\nRate=-1\n", 1, PulsarSettings::DefaultRate,
            {QStringLiteral("Parallel=-5 in section [Pulsar] of the settings file %1 is below 0; 1 is used"),
                QStringLiteral(
                    "Rate=-1 in section [Pulsar] of the settings file %1 is below 1; 5000 is used")}},
        {"[Pulsar]\nParallel=many\nRate=\n", 1, PulsarSettings::DefaultRate,
            {QStringLiteral("Parallel=many in section [Pulsar] of the settings file %1 is not a whole "
                            "number; 1 is used")}},
        {"[Pulsar]\nParallel=1000\n", 1000, PulsarSettings::DefaultRate},
        {"[Pulsar]\nParallel=64\nRate=200\n", 64, 200},
        {"[Pulsar]\nParallel=99999999\nRate=0\n", PulsarSettings::MostParallel, PulsarSettings::DefaultRate,
            {QStringLiteral("Parallel=99999999 in section [Pulsar] of the settings file %1 is above 65535; "
                            "65535 is used"),
                QStringLiteral(
                    "Rate=0 in section [Pulsar] of the settings file %1 is below 1; 5000 is used")}},
        {"[Pulsar]\nRate=1e12\n", 1, PulsarSettings::DefaultRate,
            {QStringLiteral("Rate=1e12 in section [Pulsar] of the settings file %1 is not a whole number; "
                            "5000 is used")}},
        {"[Pulsar]\nRate=abc\nParallel=-1\n", 1, PulsarSettings::DefaultRate,
            {QStringLiteral("Parallel=-1 in section [Pulsar] of the settings file %1 is below 0; 1 is used"),
                QStringLiteral("Rate=abc in section [Pulsar] of the settings file %1 is not a whole number; "
                               "5000 is used")}},
        {"[Connection]\nParallel=1000\n", 1, PulsarSettings::DefaultRate},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString path = settingsIn(dir, c.file);
        const PulsarSettings::Pace pace = PulsarSettings::readPace(IniStore(path));
        EXPECT_EQ(pace.parallel, c.parallel);
        EXPECT_EQ(pace.rate, c.rate);
        EXPECT_EQ(pace.isParallel(), c.parallel > 1);
        QStringList told;
        for (const QString& problem : c.told)
            told << problem.arg(path);
        EXPECT_EQ(pace.problems, told);
    }
}

// Which address a name gets: the three words in any case; anything else is told and means any.
TEST(PulsarSettings, AddressFamilyComesFromThePulsarSection)
{
    const struct {
        const char* file;
        AddressFamily family;
        bool told;
    } cases[] = {
        {"", AddressFamily::Any, false},
        {"[Pulsar]\nAddressFamily=any\n", AddressFamily::Any, false},
        {"[Pulsar]\nAddressFamily=IPv4\n", AddressFamily::IPv4, false},
        {"[Pulsar]\nAddressFamily= ipv6 \n", AddressFamily::IPv6, false},
        {"[Pulsar]\nAddressFamily=inet6\n", AddressFamily::Any, true},
        {"[Connection]\nAddressFamily=ipv6\n", AddressFamily::Any, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString path = settingsIn(dir, c.file);
        const PulsarSettings::Pace pace = PulsarSettings::readPace(IniStore(path));
        EXPECT_EQ(pace.family, c.family);
        EXPECT_EQ(pace.problems,
            c.told ? QStringList {QStringLiteral(
                "AddressFamily=inet6 in section [Pulsar] of the settings file %1 "
                "is none of any, ipv4 and ipv6; any is used")
                                      .arg(path)}
                   : QStringList());
    }
}

} // namespace

namespace
{

struct SitesCase {
    const char* file;
    QStringList names;
    // The problem told, as its sentence after the key, value and file; empty when none.
    QString told = {};
};

// The sites are split at commas outside double quotes; a name is trimmed and taken once. A value
// that gives no name leaves the server on every site, and says so.
TEST(PulsarSettings, SitesComeFromThePulsarSection)
{
    const QString every = QStringLiteral(" names no site; the devices of every site are pinged");
    const SitesCase cases[] = {
        {"", {}},
        {"[Pulsar]\nSites=\n", {}},
        {"[Pulsar]\nSites=North\n", {QStringLiteral("North")}},
        {"[Pulsar]\nSites= North , South Wing,North\n",
            {QStringLiteral("North"), QStringLiteral("South Wing")}},
        {"[Pulsar]\nSites=\"Lyon, Part-Dieu\",Paris\n",
            {QStringLiteral("Lyon, Part-Dieu"), QStringLiteral("Paris")}},
        {"[Pulsar]\nSites=Paris,\"Lyon, Gare\n", {QStringLiteral("Paris"), QStringLiteral("Lyon, Gare")},
            QStringLiteral(
                " has a double quote that is not closed; the sites used are \"Paris\", \"Lyon, Gare\"")},
        {"[Pulsar]\nSites=, ,\"\"\n", {}, every},
        {"[Connection]\nSites=North\n", {}},
    };
    for (const SitesCase& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString path = settingsIn(dir, c.file);
        const PulsarSettings::Sites sites = PulsarSettings::readSites(IniStore(path));
        EXPECT_EQ(sites.names, c.names);
        ASSERT_EQ(sites.problems.size(), c.told.isEmpty() ? 0 : 1);
        if (!c.told.isEmpty()) {
            EXPECT_TRUE(sites.problems.first().endsWith(path + c.told))
                << sites.problems.first().toStdString();
        }
    }
}

} // namespace
