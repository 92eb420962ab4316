// import-bench: what a device file of many devices costs, on SQLite and PostgreSQL.
//
// Makes a CSV file of N devices (every column filled, a role out of ten, a third by host name),
// then, each time into a fresh empty inventory, times the check (reading the file, every value
// and address against the inventory) and the write (one transaction), as `vigilo-admin import`
// and the client's import do, the export of the whole inventory, and the same file imported
// again with updating on (every device updated). PostgreSQL runs when
// VIGILO_TEST_PG names a server (scripts/with-postgres). The goal is at most 10 s for the import
// of 100,000 devices on either engine.
//
//   import-bench [N ...]          (default: 100000)
#include "bench/common/BenchFigures.h"
#include "common/DayCount.h"
#include "common/DeviceExport.h"
#include "common/DeviceImport.h"
#include "platform/db/DbConnection.h"
#include "tests/support/TempInventory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <vector>

namespace
{

QTextStream out(stdout);
constexpr double GoalMs = 10000;
constexpr int Runs = 3;

QByteArray DeviceFile(int devices)
{
    QByteArray file
        = "IPAddress,DeviceName,SiteName,Role,ServiceProgram,Parametres,PingInterval,AcceptSlow\r\n";
    for (int i = 0; i < devices; ++i) {
        QByteArray address = "host-" + QByteArray::number(i) + ".example.org";
        if (i % 3 != 0)
            address = "10." + QByteArray::number(i >> 16 & 255) + '.' + QByteArray::number(i >> 8 & 255) + '.'
                + QByteArray::number(i & 255);
        file += address + ",\"Device " + QByteArray::number(i) + ", rack " + QByteArray::number(i % 40)
            + "\",Site " + QByteArray::number(i % 25) + ",Role " + QByteArray::number(i % 10)
            + ",xdg-open,http://" + address + "/," + QByteArray::number(60 + i % 5 * 60) + ','
            + QByteArray::number(i % 2) + "\r\n";
    }
    return file;
}

void Run(DbEngine engine, int devices)
{
    const QByteArray file = DeviceFile(devices);
    std::vector<double> checks;
    std::vector<double> writes;
    std::vector<double> exports;
    std::vector<double> updates;
    for (int run = 0; run < Runs; ++run) {
        TempInventory inventory(engine);
        DbConnection& db = inventory.connection();
        QElapsedTimer timer;
        timer.start();
        DeviceImport import(db, file, false);
        checks.push_back(timer.nsecsElapsed() / 1e6);
        if (!import.problems().isEmpty()) {
            out << "refused: " << import.problems().constFirst().text() << "\n";
            return;
        }
        timer.restart();
        import.apply(QStringLiteral("bench"), NowDayCount());
        writes.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const QByteArray exported = ExportDevices(db);
        exports.push_back(timer.nsecsElapsed() / 1e6);
        if (exported.count("\r\n") != devices + 1)
            out << "the export has " << exported.count("\r\n") - 1 << " devices\n";
        // The same file again, updating every device.
        timer.restart();
        DeviceImport update(db, file, true);
        update.apply(QStringLiteral("bench"), NowDayCount());
        updates.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double check = BenchFigures::median(checks);
    const double write = BenchFigures::median(writes);
    out << QStringLiteral(
        "%1, %2 devices: import %3 ms (check %4 ms + write %5 ms; medians of %6), %7 of the "
        "%8 ms goal; export %9 ms; the file again updating every device %10 ms; peak memory %11 MiB\n")
               .arg(DbEngineName(engine))
               .arg(devices)
               .arg(check + write, 0, 'f', 0)
               .arg(check, 0, 'f', 0)
               .arg(write, 0, 'f', 0)
               .arg(Runs)
               .arg(QStringLiteral("%1%").arg((check + write) / GoalMs * 100, 0, 'f', 0))
               .arg(GoalMs, 0, 'f', 0)
               .arg(BenchFigures::median(exports), 0, 'f', 0)
               .arg(BenchFigures::median(updates), 0, 'f', 0)
               .arg(BenchFigures::peakRssKiB() / 1024);
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (const QString& argument : app.arguments().mid(1))
        counts.append(argument.toInt());
    if (counts.isEmpty())
        counts = {100000};
    for (const DbEngine engine : TempInventory::engines()) {
        const QString unavailable = TempInventory::unavailableReason(engine);
        if (!unavailable.isEmpty()) {
            out << DbEngineName(engine) << ": not run (" << unavailable << ")\n";
            continue;
        }
        for (const int devices : counts)
            Run(engine, devices);
    }
    return 0;
}
