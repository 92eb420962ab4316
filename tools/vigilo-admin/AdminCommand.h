#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AdminTool;

// One command of vigilo-admin: its name, its line in the overview, its help text and what it does.
// run() answers the exit status: 0 success, 1 failure, 2 wrong usage. Each command lives in a
// file of its own and is listed once in AdminCommands.cpp.
struct AdminCommand {
    QString name;
    // The command's line(s) in "vigilo-admin --help", without the leading indentation.
    QString summary;
    QString help;
    std::function<int(AdminTool& tool, const QStringList& arguments)> run;
    // The command lays out text with fonts (a report), which takes a GUI application on the
    // offscreen platform.
    bool needsFonts = false;
};

// Every command, in the order of the overview.
const QList<AdminCommand>& AdminCommands();
// The command of that name, or nullptr.
const AdminCommand* FindAdminCommand(const QString& name);
