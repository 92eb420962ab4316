#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class DbConnection;

// vigilo-admin's dispatcher and what its commands share: the output streams, the usage message
// and how a CONNECTION argument becomes a connection. Results go to out, messages to err; run()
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
    // Points connection at the CONNECTION argument, relative paths from the working folder.
    static void Configure(DbConnection& connection, const QString& argument);

private:
    QString overview() const;

    QTextStream& FOut;
    QTextStream& FErr;
};
