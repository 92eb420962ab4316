// What the server says when its settings file gives it no connection: the file and the cause,
// not the database layer's "names no Provider".
#include "server/TMainForm.h"
#include "tests/support/SettingsFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Writes the given content to the settings file first, or leaves the file as it is when content is
// null. It then loads the settings and runs one pass. Because each new text overwrites the last,
// only the final status shown by loadSettings or PingDevices is returned.
QString firstPassStatus(const QString& iniFile, const QByteArray* content)
{
    if (content)
        SettingsFile::write(iniFile, *content);
    TMainForm form(iniFile, QStringLiteral("/opt/pulsar/pulsar"));
    QString status;
    QObject::connect(&form, &TMainForm::statusShown, [&status](const QString& text) { status = text; });
    form.loadSettings();
    form.PingDevices();
    return status;
}

TEST(ServerSettingsFaults, StatusNamesTheSettingsFileAndTheCause)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("vigilo.ini"));
    const QByteArray empty;
    const QByteArray garbled = "[Connection]\nConnectionString=Provider=SQLite\n";
    const QByteArray unknownProvider
        = "[Connection]\nRCT=1\nConnectionString=Provider=Oracle;Data Source=x\n";
    // Each case pairs a settings file content with the cause its status must contain. The null
    // case writes nothing, so the file is checked while it does not exist yet.
    const struct {
        const QByteArray* content;
        QString cause;
    } cases[] = {
        {nullptr, QStringLiteral("does not exist")},
        {&empty, QStringLiteral("has no ConnectionString")},
        {&garbled, QStringLiteral("does not unscramble")},
        {&unknownProvider, QStringLiteral("Unknown database provider \"Oracle\"")},
    };
    // All cases share one path and each later case overwrites the file, so the missing-file case
    // has to come first: after any write the file exists.
    for (const auto& c : cases) {
        const QString status = firstPassStatus(ini, c.content);
        // Every status must start with "Update: " and contain the file's path and the cause. The
        // unknown-provider status must also name the key and section the provider came from.
        EXPECT_TRUE(status.startsWith(QStringLiteral("Update: ")) && status.contains(ini)
            && status.contains(c.cause)
            && (c.content != &unknownProvider
                || status.contains(QStringLiteral("ConnectionString in section [Connection]"))))
            << status.toStdString();
    }
}

TEST(ServerSettingsFaults, PaceValuesThatCannotBeUsedAreToldOnEveryRestart)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("vigilo.ini"));
    // Four values that cannot be used, one in each of three sections. The remaining keys, such as
    // Command=true, hold usable values and must produce no status.
    SettingsFile::write(ini,
        "[Pulsar]\nParallel=abc\nRate=1e12\n[Alerts]\nCommand=true\nTimeLimit=0\n[History]\nHourlyDays=3\n");
    TMainForm form(ini, QStringLiteral("/opt/pulsar/pulsar"));
    QStringList statuses;
    QObject::connect(&form, &TMainForm::statusShown, [&statuses](const QString& text) { statuses << text; });
    // The same form loads twice. The statuses accumulate, so after restart r there are 4 × r of
    // them, and restart r's four start at index 4 × (r − 1).
    for (int restart = 1; restart <= 2; ++restart) {
        form.loadSettings();
        const QStringList told {QStringLiteral("Parallel=abc in section [Pulsar]"),
            QStringLiteral("Rate=1e12 in section [Pulsar]"),
            QStringLiteral("TimeLimit=0 in section [Alerts]"),
            QStringLiteral("HourlyDays=3 in section [History]")};
        // ASSERT rather than EXPECT, so the indexing below never runs past the list's end.
        ASSERT_EQ(statuses.size(), told.size() * restart);
        for (qsizetype at = 0; at < told.size(); ++at)
            EXPECT_TRUE(statuses.at(told.size() * (restart - 1) + at)
                            .startsWith(told.at(at) + QStringLiteral(" of the settings file ") + ini))
                << statuses.at(told.size() * (restart - 1) + at).toStdString();
    }
}

} // namespace
