#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class DbConnection;

// vigilo-admin's dispatcher and what its commands share: the output streams, the usage message
// and where a command's connection comes from. Results go to out, messages to err; run()
// answers the exit status: 0 success, 1 failure, 2 wrong usage.
class AdminTool
{
public:
    AdminTool(QTextStream& out, QTextStream& err);

    // arguments without the program name.
    int run(const QStringList& arguments);

    QTextStream& out() { return FOut; }
    QTextStream& err() { return FErr; }
    // Tells what is wrong with the arguments and shows the command's help; answers 2.
    int usage(const QString& problem, const QString& help);
    // Writes "vigilo-admin: message" to err; answers 1.
    int fail(const QString& message);
    // Shows help on out when the arguments ask for it.
    bool helpShown(const QStringList& arguments, const QString& help);
    // A plain path means an SQLite file (relative to the working folder); a text with "=" is a
    // connection string.
    static QString ConnectionStringFor(const QString& argument);

    // Points connection at the database of a command whose other positional arguments number
    // `others`: a CONNECTION argument before them when there is one more ("-": read from standard
    // input), else the settings file of --ini FILE, else $VIGILO_CONNECTION, else the settings file
    // the programs read. Takes CONNECTION out of positional. Answers 0 when the connection is set,
    // else the exit status after telling why (2 wrong usage, 1 failure).
    int configure(DbConnection& connection, QStringList& positional, int others, const QString& help);
    // Whether the connection of the last configure() came from standard input.
    bool connectionFromInput() const { return FConnectionFromInput; }

    // The help paragraph on CONNECTION that every command shares.
    static QString ConnectionHelp();

private:
    QString overview() const;
    int configureFromSettings(DbConnection& connection, const QString& file);

    QTextStream& FOut;
    QTextStream& FErr;
    // --ini FILE, taken out of the command's arguments.
    QString FIniFile;
    bool FConnectionFromInput = false;
};
