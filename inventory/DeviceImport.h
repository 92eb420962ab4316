#pragma once

#include "inventory/DeviceImportRows.h"
#include "inventory/ImportParents.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DbConnection;
class QIODevice;

// Why a device file cannot be taken: where (line, column; column "" for the whole line, the
// column's position for a column the header gives no name) and what. Every text from the file is
// in it with its control characters escaped.
struct DeviceImportProblem {
    int line = 0;
    QString column;
    QString message;
    // The line's address and name as the file has them, where it has them.
    QString address;
    QString deviceName;
    // "line 3, column DeviceName: is empty; ..."
    QString text() const;
};

// Reads a device file (CSV with a header line naming the columns, in any order) and checks every
// value as the edit dialog does, and every address against the file's other lines and the
// inventory: an address already there is refused, or with updating on the device that holds it
// is updated. The file goes in whole or not at all. The separator is a comma, a semicolon or a
// tab, whichever splits the header into columns of a device. Empty columns at the end of the
// header and lines of empty cells, which spreadsheets leave, are passed over.
class DeviceImport
{
public:
    // Checks the file against the inventory; writes nothing. Throws DbError when the inventory
    // cannot be read.
    // Reads file as a stream (see CsvReader for its limits).
    DeviceImport(DbConnection& connection, QIODevice& file, bool updating);
    DeviceImport(DbConnection& connection, const QByteArray& file, bool updating);
    // Checks devices given as texts (a command line) as the lines of a file with a header of
    // columns: line 1 is the header, rows start at line 2.
    DeviceImport(
        DbConnection& connection, const QStringList& columns, const QList<QStringList>& rows, bool updating);

    // At most this many problems are kept; problemCount() counts them all.
    static constexpr int ProblemsKept = 50;

    const DeviceImportRows& rows() const { return FRows; }
    // The first ProblemsKept problems, in the order they were found.
    const QList<DeviceImportProblem>& problems() const { return FProblems; }
    int problemCount() const { return FProblemCount; }
    // The problems kept, one a line, and how many more there are.
    QString problemsText() const;
    int added() const;
    int updated() const;

    // Called now and then while writing: rows written, rows in all; answers false to stop.
    using Progress = std::function<bool(int done, int total)>;
    // Writes every row in one transaction, with IPValue and the stamps of user at now as the edit
    // dialog writes them; an update writes only the columns the file has. The addresses are
    // checked again inside the transaction, so that a device another user added meanwhile is
    // refused too. Throws DbError (the problems, when there are any, or that progress stopped
    // it); nothing is written then.
    void apply(const QString& user, double now, const Progress& progress = {});

    // The file's columns that go into the inventory, as columns() of DeviceRules names them.
    const QStringList& columns() const { return FColumns; }

private:
    void read(QIODevice& file);
    void readFile(QIODevice& file);
    void checkRead();
    bool readHeader(const QStringList& names, int line);
    void readRow(const QStringList& values, int line, QHash<QString, int>& firstLines);
    void checkAgainstInventory();
    // Whether the inventory's devices at keys refuse the line's address; says why when they do.
    bool refusedByInventory(int line, const QString& address, const QString& deviceName,
        const QList<int>& keys, const QHash<int, QString>& names);
    void problem(int line, const QString& column, const QString& message);
    void writeRows(const QString& user, double now, const Progress& progress);

    DbConnection& FConnection;
    bool FUpdating;
    // The values come from a file, which may be imported again with updating.
    bool FFromFile = true;
    // Per field of the file: the column it fills, "" for a column that is not read (ping times).
    QStringList FFieldColumns;
    QStringList FColumns;
    DeviceImportRows FRows;
    // The Parent column's cells, where the file has one.
    ImportParents FParents;
    // Lines refused for another reason whose address was sound: checked against the inventory all
    // the same, so that mending one reveals no second refusal. Only what that check needs is kept.
    struct RefusedLine {
        int line;
        QString address;
        QString deviceName;
    };
    QList<RefusedLine> FRefusedLines;
    QList<DeviceImportProblem> FProblems;
    int FProblemCount = 0;
    // The address and name of the line being checked, for its problems.
    QString FLineAddress;
    QString FLineName;
};
