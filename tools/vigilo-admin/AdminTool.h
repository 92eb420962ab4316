#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class DbConnection;
struct AdminCommand;

// vigilo-admin's dispatcher: finds the command, parses its command line from its definition,
// shows its help, sets up and opens its database, runs it, and turns every error into one
// message on err and an exit status: 0 done, 1 failed, 2 wrong usage. Results go to out.
class AdminTool
{
public:
    AdminTool(QTextStream& out, QTextStream& err);

    // arguments without the program name.
    int run(const QStringList& arguments);

private:
    int runCommand(const AdminCommand& command, const QStringList& arguments);
    // Tells what is wrong with the arguments and shows the help; answers 2.
    int usage(const QString& problem, const QString& help);
    // Writes "vigilo-admin: message" to err; answers 1.
    int fail(const QString& message);

    // Points connection at the database: CONNECTION, the first of positional when given ("-":
    // read from standard input, taken out of positional), else the settings file iniFile, else
    // $VIGILO_CONNECTION, else the settings file the programs read. Answers 0 when the connection
    // is set, else the exit status after telling why.
    int configure(DbConnection& connection, QStringList& positional, bool given, const QString& iniFile,
        const QString& help);
    int configureFromSettings(DbConnection& connection, const QString& file);
    // Opens the database as the command asks; AdminFailure when it holds no inventory.
    static void Open(DbConnection& connection, const AdminCommand& command);

    QTextStream& FOut;
    QTextStream& FErr;
    // Whether the connection of the last configure() came from standard input.
    bool FConnectionFromInput = false;
};
