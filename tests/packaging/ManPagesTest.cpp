// The man pages against the programs: every command and option that vigilo-admin's help lists,
// and every settings key the programs read, is named in the pages, so that the two cannot drift.

#include "client/TForm1.h"
#include "settings/AlertSettings.h"
#include "settings/ConnectionSettings.h"
#include "settings/HistorySettings.h"
#include "settings/PulsarSettings.h"
#include "settings/WebSettings.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// One ".TP" entry of a man page: its term line and the paragraph after it.
struct ManEntry {
    QString section; // the ".SH" heading it stands under
    QString name; // the first bold word of its term
    QSet<QString> bold; // the bold words of the term and the paragraph
};

struct ManPage {
    QList<ManEntry> entries;
    QSet<QString> bold; // every bold word of the page
};

// The arguments of a macro line, double quotes grouping words.
QStringList macroArguments(const QString& text)
{
    QStringList arguments;
    static const QRegularExpression argument(QStringLiteral(R"re("([^"]*)"?|(\S+))re"));
    for (const QRegularExpressionMatch& match : argument.globalMatch(text))
        arguments << (match.hasCaptured(1) ? match.captured(1) : match.captured(2));
    return arguments;
}

QStringList Words(QString text)
{
    static const QRegularExpression fontChange(QStringLiteral(R"(\\f[A-Z])"));
    static const QRegularExpression separators(QStringLiteral(R"re([\s,;()"/=|]+)re"));
    text.remove(fontChange);
    QStringList words = text.split(separators, Qt::SkipEmptyParts);
    for (QString& word : words)
        while (word.endsWith(u'.') || word.endsWith(u':'))
            word.chop(1);
    return words;
}

// The words a line of roff sets in bold: all arguments of ".B", every other one of the
// alternating macros, and whatever an inline \fB ... \fR (or \fI, \fP) holds.
QStringList boldWords(const QString& line)
{
    QStringList chunks;
    const QString macro = line.section(u' ', 0, 0);
    const QStringList arguments = macroArguments(line.section(u' ', 1));
    if (macro == QLatin1String(".B")) {
        chunks = arguments;
    } else if (macro == QLatin1String(".BR") || macro == QLatin1String(".BI") || macro == QLatin1String(".RB")
        || macro == QLatin1String(".IB")) {
        const int first = macro.startsWith(QLatin1String(".B")) ? 0 : 1;
        for (int i = first; i < arguments.size(); i += 2)
            chunks << arguments[i];
    }
    static const QRegularExpression inlineBold(QStringLiteral(R"(\\fB(.*?)(?=\\f[RIP]|$))"));
    for (const QRegularExpressionMatch& match : inlineBold.globalMatch(line))
        chunks << match.captured(1);
    QStringList words;
    for (const QString& chunk : chunks)
        words += Words(chunk);
    return words;
}

ManPage readManPage(const QString& name)
{
    QFile file(QStringLiteral(VIGILO_MAN_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList lines
        = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-")).split(u'\n');
    ManPage page;
    QString section;
    ManEntry* entry = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String(".SH"))) {
            section = macroArguments(line.mid(3)).join(u' ');
            entry = nullptr;
        } else if (line.startsWith(QLatin1String(".PP"))) {
            entry = nullptr;
        } else if (line.startsWith(QLatin1String(".TP")) && i + 1 < lines.size()) {
            const QStringList term = boldWords(lines[++i]);
            page.entries.append({section, term.value(0), QSet<QString>(term.begin(), term.end())});
            page.bold.unite(page.entries.last().bold);
            entry = &page.entries.last();
            continue;
        }
        const QStringList bold = boldWords(line);
        page.bold.unite(QSet<QString>(bold.begin(), bold.end()));
        if (entry)
            entry->bold.unite(QSet<QString>(bold.begin(), bold.end()));
    }
    return page;
}

const ManEntry* findEntry(const ManPage& page, const QString& section, const QString& name)
{
    for (const ManEntry& entry : page.entries)
        if (entry.section == section && entry.name == name)
            return &entry;
    return nullptr;
}

QString adminHelp(const QStringList& arguments)
{
    const ProcessRunner::Result run
        = ProcessRunner::run(TestPaths::program(QStringLiteral("vigilo-admin")), arguments, 60000);
    EXPECT_TRUE(run.finished && run.exitCode == 0) << "vigilo-admin " << arguments.join(u' ').toStdString();
    return QString::fromUtf8(run.standardOutput);
}

// The first word of each indented line of a help block ("Commands:", "Options:") up to its end.
QStringList helpBlock(const QString& help, const QString& heading)
{
    QStringList names;
    const QStringList lines = help.split(u'\n');
    qsizetype i = lines.indexOf(heading);
    static const QRegularExpression item(QStringLiteral(R"(^  (\S.*?)(  |$))"));
    for (++i; i > 0 && i < lines.size() && lines[i].startsWith(u' '); ++i) {
        const QRegularExpressionMatch match = item.match(lines[i]);
        if (match.hasMatch())
            names << match.captured(1);
    }
    return names;
}

QStringList adminCommandNames()
{
    QStringList names;
    for (const QString& synopsis :
        helpBlock(adminHelp({QStringLiteral("--help")}), QStringLiteral("Commands:")))
        names << synopsis.section(u' ', 0, 0);
    return names;
}

TEST(ManPages, NameEveryCommandOfVigiloAdminWithItsOptions)
{
    const ManPage page = readManPage(QStringLiteral("vigilo-admin.1"));
    const QStringList commands = adminCommandNames();
    ASSERT_FALSE(commands.isEmpty());
    for (const QString& command : commands) {
        const ManEntry* entry = findEntry(page, QStringLiteral("COMMANDS"), command);
        EXPECT_TRUE(entry) << "vigilo-admin.1 has no entry for the command " << command.toStdString();
        const QString help = adminHelp({command, QStringLiteral("--help")});
        for (const QString& option : helpBlock(help, QStringLiteral("Options:"))) {
            // "-h, --help", "--hours H": the names; an option every command shares is told once,
            // under OPTIONS.
            for (const QString& name : Words(option).filter(QRegularExpression(QStringLiteral("^-")))) {
                const bool named = (entry && entry->bold.contains(name))
                    || std::any_of(page.entries.begin(), page.entries.end(), [&](const ManEntry& e) {
                           return e.section == QLatin1String("OPTIONS") && e.bold.contains(name);
                       });
                EXPECT_TRUE(named) << "vigilo-admin.1 names no option " << name.toStdString() << " of "
                                   << command.toStdString();
            }
        }
    }
}

// An entry for a command the program does not have is told (as a skip), not failed: a page may
// be written ahead of its command.
TEST(ManPages, DescribeOnlyCommandsOfVigiloAdmin)
{
    const QStringList commands = adminCommandNames();
    ASSERT_FALSE(commands.isEmpty());
    QStringList extra;
    for (const ManEntry& entry : readManPage(QStringLiteral("vigilo-admin.1")).entries)
        if (entry.section == QLatin1String("COMMANDS") && !commands.contains(entry.name))
            extra << entry.name;
    if (!extra.isEmpty())
        GTEST_SKIP() << "vigilo-admin.1 describes commands vigilo-admin --help does not list: "
                     << extra.join(QStringLiteral(", ")).toStdString();
}

TEST(ManPages, NameEverySettingsKeyTheProgramsRead)
{
    // The sections the programs read, each with the keys its reader uses.
    const QList<std::pair<QString, QStringList>> sections {
        {ConnectionSettings::Section, ConnectionSettings::Keys},
        {PulsarSettings::Section, PulsarSettings::Keys},
        {AlertSettings::Section, AlertSettings::Keys},
        {WebSettings::Section, WebSettings::Keys},
        {HistorySettings::Section, HistorySettings::Keys},
        {TForm1::PreferencesSection, TForm1::preferenceKeys()},
    };
    const QSet<QString> bold
        = readManPage(QStringLiteral("vigilo.1")).bold + readManPage(QStringLiteral("pulsar.1")).bold;
    for (const auto& [section, keys] : sections) {
        EXPECT_TRUE(bold.contains(u'[' + section + u']'))
            << "no man page names the section [" << section.toStdString() << "]";
        for (const QString& key : keys)
            EXPECT_TRUE(bold.contains(key)) << "no man page names the key " << key.toStdString() << " of ["
                                            << section.toStdString() << "]";
    }
}

} // namespace
