#pragma once

#include <QString>
#include <QStringList>

// One pass of the server's own cycle code (TMainForm::PingDevices) over an inventory, timed.
namespace PassTimer
{

constexpr int BenchParallel = 1000;

struct Pace {
    int parallel = 1;
    // 0: the key is left out, so the server's default applies.
    int rate = 0;
};

// Writes vigilo.ini into folder: the inventory at connectionString, the pace in [Pulsar].
// Returns the file's path.
QString writeSettings(const QString& folder, const QString& connectionString, Pace pace);

struct Result {
    qint64 ms = -1;
    // Round trips to the database in the pass (DbRoundTrips).
    qint64 trips = -1;
    int answered = 0;
    QString problem;
};
// One pass over the inventory the settings file names; answered counts the rows whose LastPing
// was written. A count other than expected is a problem.
Result run(const QString& iniFile, const QString& connectionString, int expected);
// Fills the empty database at connectionString with one device per address, writes the settings
// file into folder and runs one pass at the pace; every device is expected to answer. withHistory
// false: the inventory has no latency history.
Result runFresh(const QString& folder, const QString& connectionString, const QStringList& addresses,
    Pace pace, bool withHistory = true);
// Times one pass only (nothing is counted): the figure of a pass run inside the namespace. The
// connection is open before the timer starts, as in a server between two passes. trips: where
// given, the round trips to the database of the timed pass.
qint64 time(
    const QString& iniFile, const QString& connectionString, QString& lastStatus, qint64* trips = nullptr);

// Rows of AssetList that meet the condition.
int countRows(const QString& connectionString, const QString& condition);

} // namespace PassTimer
