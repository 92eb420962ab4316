/*
 * Runs and times one pass of TMainForm::PingDevices over an inventory named in a settings file the
 * benchmark writes. time loads the settings and first runs an untimed pass with no device due,
 * which opens the database connection. It then clears NextPing and times the real pass, optionally
 * counting database round trips across that pass alone. run adds a count of rows with a LastPing
 * and turns a shortfall into a problem text. runFresh fills the inventory and writes the settings
 * before calling run.
 */
#include "bench/pulsar/PassTimer.h"

#include "bench/pulsar/BenchDevices.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRoundTrips.h"
#include "server/TMainForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace PassTimer
{

QString writeSettings(const QString& folder, const QString& connectionString, Pace pace)
{
    const QString file = QDir(folder).filePath(QStringLiteral("vigilo.ini"));
    QFile ini(file);
    ini.open(QIODevice::WriteOnly);
    // RCT, NativeLogin and the connection string go under [Connection], and the pace under
    // [Pulsar].
    QByteArray text = "[Connection]\nRCT=1\nNativeLogin=1\nConnectionString=" + connectionString.toUtf8()
        + "\n[Pulsar]\nParallel=" + QByteArray::number(pace.parallel) + '\n';
    // Rate is written only when positive, so 0 or a negative rate leaves the server's default in
    // force.
    if (pace.rate > 0)
        text += "Rate=" + QByteArray::number(pace.rate) + '\n';
    ini.write(text);
    return file;
}

namespace
{

// Sets NextPing on every row of AssetList to the given SQL text, used exactly as written.
void setNextPing(const QString& connectionString, const QString& value)
{
    DbConnection db;
    db.setConnectionString(connectionString);
    db.open();
    db.execute(QStringLiteral("update AssetList set NextPing = ") + value);
    // The old versions of the rows go, so that the table is as freshly filled (SQLite updates in
    // place).
    if (db.engine() == DbEngine::PostgreSQL)
        db.execute(QStringLiteral("vacuum analyze AssetList"));
}

// A running server keeps its connection from one pass to the next: a pass over no due device
// opens it before the timed one.
void openConnection(TMainForm& form, const QString& connectionString)
{
    // 1e9 puts every device's next ping far off, so this pass finds nothing due and only opens the
    // connection. Setting NextPing back to null then clears it before the timed pass.
    setNextPing(connectionString, QStringLiteral("1e9"));
    form.PingDevices();
    setNextPing(connectionString, QStringLiteral("null"));
}

} // namespace

qint64 time(const QString& iniFile, const QString& connectionString, QString& lastStatus, qint64* trips)
{
    TMainForm form(iniFile, QStringLiteral("pulsar-bench"));
    // The lambda keeps only the latest status text, written through the caller's reference.
    QObject::connect(&form, &TMainForm::statusShown, [&](const QString& text) { lastStatus = text; });
    form.loadSettings();
    openConnection(form, connectionString);
    // Round trips are read after the warm-up pass, so the count covers only the timed PingDevices:
    // 1040 before and 1092 after gives 52.
    const qint64 tripsBefore = DbRoundTrips::count();
    QElapsedTimer timer;
    timer.start();
    form.PingDevices();
    const qint64 elapsed = timer.elapsed();
    if (trips)
        *trips = DbRoundTrips::count() - tripsBefore;
    return elapsed;
}

int countRows(const QString& connectionString, const QString& condition)
{
    DbConnection db;
    db.setConnectionString(connectionString);
    db.open();
    DbRows query = db.run(QStringLiteral("select count(*) from AssetList where ") + condition);
    // -1 when the query yields no row.
    return query.next() ? query.value(0).toInt() : -1;
}

Result run(const QString& iniFile, const QString& connectionString, int expected)
{
    Result result;
    QString lastStatus;
    result.ms = time(iniFile, connectionString, lastStatus, &result.trips);
    result.answered = countRows(connectionString, QStringLiteral("LastPing is not null"));
    // The count covers every row of AssetList with a LastPing. With one device per address, it
    // matches expected only when each device was written.
    if (result.answered != expected)
        result.problem = QStringLiteral("%1 of %2 answered; last status: %3")
                             .arg(result.answered)
                             .arg(expected)
                             .arg(lastStatus);
    return result;
}

Result runFresh(const QString& folder, const QString& connectionString, const QStringList& addresses,
    Pace pace, bool withHistory)
{
    BenchDevices::fillInventory(connectionString, addresses, withHistory);
    // expected is the number of addresses, one device each.
    return run(writeSettings(folder, connectionString, pace), connectionString, int(addresses.size()));
}

} // namespace PassTimer
