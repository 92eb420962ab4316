// import-bench: what a device file of many devices costs, on SQLite and PostgreSQL.
//
// Writes a CSV file of N devices (every column filled, a role out of ten, a third by host name),
// then, each time into a fresh empty inventory, times the check (reading the file, every value
// and address against the inventory) and the write (one transaction), as `vigilo-admin import`
// and the client's import do, the export of the whole inventory, and the same file imported
// again with updating on (every device updated). PostgreSQL runs when
// VIGILO_TEST_PG names a server (scripts/with-postgres). The goal is at most 10 s for the import
// of 100,000 devices on either engine. The peak memory of the process is printed after the first
// import (the file read as a stream from disk, checked and written) and at the end; the goal is
// under 300 MiB for an import of 1,000,000 devices.
//
//   import-bench [N ...]          (default: 100000)
#include "bench/common/BenchFigures.h"
#include "inventory/DayCount.h"
#include "inventory/DeviceExport.h"
#include "inventory/DeviceImport.h"
#include "platform/db/DbConnection.h"
#include "tests/support/TempInventory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <vector>

namespace
{

QTextStream out(stdout);
constexpr double GoalMs = 10000;
constexpr int Runs = 3;

// Written a piece at a time, so that the file never is in this process's memory whole.
void writeDeviceFile(const QString& path, int devices)
{
    QFile written(path);
    if (!written.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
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
        if (file.size() > 1 << 20) {
            written.write(file);
            file.clear();
        }
    }
    written.write(file);
}

// A fresh stream of the file for each read, as the admin tool and the client open it.
DeviceImport importFrom(DbConnection& db, const QString& path, bool updating)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return DeviceImport(db, file, updating);
}

void run(DbEngine engine, int devices)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("devices.csv"));
    writeDeviceFile(file, devices);
    qint64 importPeakKiB = 0;
    std::vector<double> checks;
    std::vector<double> writes;
    std::vector<double> exports;
    std::vector<double> updates;
    for (int run = 0; run < Runs; ++run) {
        TempInventory inventory(engine);
        DbConnection& db = inventory.connection();
        QElapsedTimer timer;
        timer.start();
        DeviceImport import = importFrom(db, file, false);
        checks.push_back(timer.nsecsElapsed() / 1e6);
        if (run == 0)
            out << dbEngineName(engine) << ", " << devices << " devices: peak memory after the check "
                << BenchFigures::peakRssKiB() / 1024 << " MiB" << Qt::flush;
        if (!import.problems().isEmpty()) {
            out << "refused: " << import.problems().constFirst().text() << "\n";
            return;
        }
        timer.restart();
        import.apply(QStringLiteral("bench"), nowDayCount());
        writes.push_back(timer.nsecsElapsed() / 1e6);
        if (run == 0) {
            importPeakKiB = BenchFigures::peakRssKiB();
            out << ", after the write " << importPeakKiB / 1024 << " MiB\n" << Qt::flush;
        }
        timer.restart();
        const QByteArray exported = ExportDevices(db);
        exports.push_back(timer.nsecsElapsed() / 1e6);
        if (exported.count("\r\n") != devices + 1)
            out << "the export has " << exported.count("\r\n") - 1 << " devices\n";
        // The same file again, updating every device.
        timer.restart();
        DeviceImport update = importFrom(db, file, true);
        update.apply(QStringLiteral("bench"), nowDayCount());
        updates.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double check = BenchFigures::median(checks);
    const double write = BenchFigures::median(writes);
    out << QStringLiteral(
        "%1, %2 devices: import %3 ms (check %4 ms + write %5 ms; medians of %6), %7 of the "
        "%8 ms goal; export %9 ms; the file again updating every device %10 ms; peak memory after "
        "the first import %11 MiB, at the end %12 MiB\n")
               .arg(dbEngineName(engine))
               .arg(devices)
               .arg(check + write, 0, 'f', 0)
               .arg(check, 0, 'f', 0)
               .arg(write, 0, 'f', 0)
               .arg(Runs)
               .arg(QStringLiteral("%1%").arg((check + write) / GoalMs * 100, 0, 'f', 0))
               .arg(GoalMs, 0, 'f', 0)
               .arg(BenchFigures::median(exports), 0, 'f', 0)
               .arg(BenchFigures::median(updates), 0, 'f', 0)
               .arg(importPeakKiB / 1024)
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
            out << dbEngineName(engine) << ": not run (" << unavailable << ")\n";
            continue;
        }
        for (const int devices : counts)
            run(engine, devices);
    }
    return 0;
}
