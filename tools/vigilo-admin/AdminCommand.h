#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <functional>

struct AdminCall;

// A positional argument of a command, as its usage line and its help name it.
struct AdminArgument {
    QString name;
    QString description;
    // "-" reads this argument's data from standard input, which then cannot give the connection too.
    bool dashIsInput = false;
};

// One command of vigilo-admin, defined once: its arguments and options, its help, the database it
// works on and what it does. The dispatcher parses the command line from it, generates the help,
// opens the database and turns every error into a message and an exit status (0 done, 1 failed,
// 2 wrong usage). Each command lives in a file of its own and is listed once in AdminCommands.cpp.
struct AdminCommand {
    // What the dispatcher does with the database before run().
    enum class Database {
        None, // the command works on none
        Configured, // the connection is set up; the command opens it
        ReadInventory, // opened read-only, and must hold the inventory
        WriteInventory, // opened for writing, and must hold the inventory
    };

    QString name;
    // Its line in "vigilo-admin --help".
    QString summary;
    // The paragraphs of its help between the usage line and the list of arguments.
    QString description;
    QList<AdminArgument> arguments;
    QList<QCommandLineOption> options;
    Database database = Database::None;
    // What exit statuses 0 and 1 mean, for the help: "0 written, 1 failed".
    QString done;
    QString failed;
    // What a refused inventory leaves, for its message ("nothing was written"); empty: no note.
    QString untouched;
    // Checks option values before the database is looked at: "" or what is wrong (exit status 2).
    std::function<QString(const AdminCall& call)> check;
    // Answers the exit status; a thrown exception's text is the failure's message (exit status 1).
    std::function<int(AdminCall& call)> run;
    // The command lays out text with fonts (a report), which takes a GUI application on the
    // offscreen platform.
    bool needsFonts = false;

    bool takesConnection() const { return database != Database::None; }
    // Its options, then --ini FILE when it takes a connection, then --help: what the parser knows.
    QList<QCommandLineOption> allOptions() const;

    static const QCommandLineOption HelpOption;
    static const QCommandLineOption IniOption;
};

// Every command, in the order of the overview.
const QList<AdminCommand>& adminCommands();
// The command of that name, or nullptr.
const AdminCommand* findAdminCommand(const QString& name);
