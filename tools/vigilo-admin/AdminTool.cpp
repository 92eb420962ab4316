#include "tools/vigilo-admin/AdminTool.h"

#include "client/report/TPrintForm.h"
#include "common/Inventory.h"
#include "common/Scramble.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/report/ReportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

const QString MainHelp
    = QStringLiteral("Usage: vigilo-admin COMMAND [ARGUMENTS]\n"
                     "\n"
                     "Administration helpers for the Vigilo inventory and its settings file.\n"
                     "\n"
                     "Commands:\n"
                     "  init CONNECTION   create the inventory tables in an empty database\n"
                     "  scramble TEXT     print the scrambled form of a value for the settings file\n"
                     "  unscramble HEX    print the value of a scrambled text\n"
                     "  report CONNECTION TYPE FILE.pdf\n"
                     "                    write the asset report of the notes of one type as PDF\n"
                     "\n"
                     "Run \"vigilo-admin COMMAND --help\" for the details of a command.\n");

const QString InitHelp = QStringLiteral(
    "Usage: vigilo-admin init CONNECTION\n"
    "\n"
    "Creates the inventory tables AssetList and AddInfo in an empty database.\n"
    "CONNECTION is either the path of an SQLite file, created when it does not exist,\n"
    "or a connection string (anything with \"=\" in it), for example:\n"
    "  \"Provider=SQLite;Data Source=/srv/vigilo/inventory.db\"\n"
    "  \"Provider=PostgreSQL;Server=dbhost;Port=5432;Database=vigilo;User ID=vigilo;Password=...\"\n"
    "  \"Provider=ODBC;DSN=vigilo\"\n"
    "A database that already holds the tables is left as it is.\n"
    "\n"
    "Exit status: 0 created or already there, 1 failure, 2 wrong usage.\n");

const QString ScrambleHelp
    = QStringLiteral("Usage: vigilo-admin scramble TEXT\n"
                     "\n"
                     "Prints the scrambled hexadecimal form of TEXT, as the settings file keeps the\n"
                     "keys \"ConnectionString\" and \"Password\" of its section \"Connection\".\n"
                     "Each run gives a different form of the same value.\n"
                     "\n"
                     "Exit status: 0 printed, 1 TEXT is empty or blanks only, 2 wrong usage.\n");

const QString UnscrambleHelp
    = QStringLiteral("Usage: vigilo-admin unscramble HEX\n"
                     "\n"
                     "Prints the value of a scrambled hexadecimal text from the settings file.\n"
                     "\n"
                     "Exit status: 0 printed, 1 HEX does not unscramble, 2 wrong usage.\n");

const QString ReportHelp
    = QStringLiteral("Usage: vigilo-admin report CONNECTION TYPE FILE.pdf\n"
                     "\n"
                     "Writes the asset report of every note of type TYPE, with its device's name, site and\n"
                     "IP address, to the PDF file FILE.pdf: the report the client prints, page for page.\n"
                     "A type without notes gives one page with the headings. The file is replaced only\n"
                     "when the whole report has been written. Needs no display, so it can run from cron.\n"
                     "\n"
                     "CONNECTION is the path of an existing SQLite inventory or a connection string\n"
                     "(anything with \"=\" in it), as for \"vigilo-admin init\". TYPE is matched exactly,\n"
                     "for example \"Phone\" or \"Owner's phone\".\n"
                     "\n"
                     "Example:\n"
                     "  vigilo-admin report /srv/vigilo/inventory.db Phone /srv/reports/phones.pdf\n"
                     "\n"
                     "Exit status: 0 written, 1 the database or the file failed, 2 wrong usage.\n");

bool wantsHelp(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
}

// A plain path means an SQLite file; a text with "=" is a connection string.
QString connectionStringFor(const QString& argument)
{
    if (argument.contains(QLatin1Char('=')))
        return argument;
    return ConnectionString::forSqliteFile(QFileInfo(argument).absoluteFilePath());
}

} // namespace

AdminTool::AdminTool(QTextStream& out, QTextStream& err)
    : FOut(out)
    , FErr(err)
{
}

int AdminTool::run(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return usage(QStringLiteral("no command given"), MainHelp);
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help")) {
        FOut << MainHelp;
        return 0;
    }
    if (command == QLatin1String("init"))
        return init(rest);
    if (command == QLatin1String("scramble"))
        return scramble(rest);
    if (command == QLatin1String("unscramble"))
        return unscramble(rest);
    if (command == QLatin1String("report"))
        return report(rest);
    return usage(QStringLiteral("unknown command \"%1\"").arg(command), MainHelp);
}

int AdminTool::usage(const QString& problem, const QString& help)
{
    FErr << "vigilo-admin: " << problem << "\n\n" << help;
    FErr.flush();
    return 2;
}

int AdminTool::init(const QStringList& arguments)
{
    if (wantsHelp(arguments)) {
        FOut << InitHelp;
        return 0;
    }
    if (arguments.size() != 1)
        return usage(QStringLiteral("init takes one CONNECTION"), InitHelp);
    DbConnection connection;
    connection.setConnectionString(connectionStringFor(arguments.first()));
    connection.setBaseFolder(QDir::currentPath());
    QString newFile;
    try {
        if (connection.engine() == DbEngine::SQLite && !QFileInfo::exists(connection.sqliteFile()))
            newFile = connection.sqliteFile();
        connection.openForCreate();
        if (!Inventory::create(connection)) {
            FOut << "The inventory already exists in " << connection.describe() << "; nothing was changed.\n";
            return 0;
        }
        FOut << "Created the inventory tables AssetList and AddInfo in " << connection.describe() << ".\n";
        return 0;
    } catch (const DbError& e) {
        connection.close();
        // A file this run created for a failed inventory is no inventory: leave nothing behind.
        if (!newFile.isEmpty()) {
            QFile::remove(newFile);
            QFile::remove(newFile + QLatin1String("-wal"));
            QFile::remove(newFile + QLatin1String("-shm"));
        }
        FErr << "vigilo-admin: " << e.message() << "\n";
        return 1;
    }
}

int AdminTool::scramble(const QStringList& arguments)
{
    if (wantsHelp(arguments)) {
        FOut << ScrambleHelp;
        return 0;
    }
    if (arguments.size() != 1)
        return usage(QStringLiteral("scramble takes one TEXT"), ScrambleHelp);
    const QString scrambled = ScrambleText(arguments.first(), true);
    if (scrambled.isEmpty()) {
        FErr << "vigilo-admin: an empty or blank value has no scrambled form; leave the key empty instead\n";
        return 1;
    }
    FOut << scrambled << "\n";
    return 0;
}

int AdminTool::unscramble(const QStringList& arguments)
{
    if (wantsHelp(arguments)) {
        FOut << UnscrambleHelp;
        return 0;
    }
    if (arguments.size() != 1)
        return usage(QStringLiteral("unscramble takes one HEX text"), UnscrambleHelp);
    // Read as the programs read the settings file: upper-case hexadecimal digits only.
    const QString value = UnscrambleText(arguments.first().trimmed(), true);
    if (value.isEmpty()) {
        FErr << "vigilo-admin: \"" << arguments.first() << "\" does not unscramble\n";
        return 1;
    }
    FOut << value << "\n";
    return 0;
}

int AdminTool::report(const QStringList& arguments)
{
    if (wantsHelp(arguments)) {
        FOut << ReportHelp;
        return 0;
    }
    if (arguments.size() != 3)
        return usage(QStringLiteral("report takes a CONNECTION, a TYPE and a FILE"), ReportHelp);
    const QString& type = arguments[1];
    const QString file = QFileInfo(arguments[2]).absoluteFilePath();
    DbConnection connection;
    connection.setConnectionString(connectionStringFor(arguments[0]));
    connection.setBaseFolder(QDir::currentPath());
    try {
        connection.open();
        if (!Inventory::exists(connection)) {
            FErr << "vigilo-admin: " << connection.describe()
                 << " holds no inventory (tables AssetList and AddInfo); nothing was written\n";
            return 1;
        }
        TPrintForm form;
        form.Open(connection, Inventory::selectReport(type));
        const BandedReport::Result result = form.WritePdf(file);
        const int notes = result.rows;
        FOut << "Wrote " << result.pages << (result.pages == 1 ? " page" : " pages") << " with " << notes
             << (notes == 1 ? " note" : " notes") << " of type \"" << type << "\" to "
             << QDir::toNativeSeparators(file) << ".\n";
        return 0;
    } catch (const std::runtime_error& e) {
        // A database or a report error: its text says what failed.
        FErr << "vigilo-admin: " << QString::fromUtf8(e.what()) << "\n";
    }
    return 1;
}
