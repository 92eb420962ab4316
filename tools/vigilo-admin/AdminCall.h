#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

class DbConnection;

// What a command's run gets from the dispatcher: its parsed command line, its positional
// arguments (CONNECTION taken out), the database set up as its definition asks, and the streams
// for results (out) and messages (err).
struct AdminCall {
    const QCommandLineParser& parser;
    QStringList arguments;
    DbConnection& connection;
    QTextStream& out;
    QTextStream& err;
};
