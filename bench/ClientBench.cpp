// vigilo-bench [N ...] (default 1000 10000): times the main window's re-read of its list on SQLite
// inventories of N devices, as the window does it every 15 seconds (role query, list query, model
// reset, locating the current device, and the first paint of the grid under the offscreen
// platform), for the "Alert" tab and for the largest role tab, against the sqlite3 command-line
// tool running the same list statement. Prints the medians, their ratio and the peak resident
// memory of this process. Not a test: it prints figures and asserts nothing.
#include "bench/common/BenchFigures.h"
#include "client/DeviceList.h"
#include "client/RefreshCycle.h"
#include "client/TForm1.h"
#include "inventory/DayCount.h"
#include "settings/IniStore.h"
#include "framework/app/MessageBox.h"
#include "framework/db/TQorDbGrid.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "tests/support/TempInventory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTabBar>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr int Rounds = 7;
const char* const Roles[] = {"Servers", "Printers", "Routers", "Cameras", "Phones"};
// Share of each role in percent: the first is the largest tab.
constexpr int RoleShare[] = {40, 25, 15, 12, 8};

// N devices on 127.x.y.z; one in ten missed its last ping, one in fifty is not monitored.
void fillRows(DbConnection& db, int count)
{
    const double now = nowDayCount();
    const double second = 1.0 / 86400.0;
    int role = 0, inRole = 0;
    for (int i = 0; i < count; ++i) {
        if (inRole * 100 >= RoleShare[role] * count && role + 1 < int(std::size(Roles))) {
            ++role;
            inRole = 0;
        }
        ++inRole;
        const quint32 value = (127u << 24) | quint32(i + 1);
        const QString ip = QStringLiteral("127.%1.%2.%3").arg((value >> 16) & 255).arg((value >> 8) & 255).arg(value & 255);
        const bool missed = i % 10 == 3;
        db.execute(QStringLiteral("insert into AssetList (IPAddress, IPValue, DeviceName, SiteName, Role, CreatedDate, "
                                  "CreatedBy, ModifiedDate, ModifiedBy, PingInterval, AcceptSlow, LastPing, PingedAt, "
                                  "NextPing) values (?, ?, ?, ?, ?, ?, 'bench', ?, 'bench', ?, 0, ?, ?, ?)"),
            {ip, double(value), QStringLiteral("device-%1").arg(i + 1), QStringLiteral("Site %1").arg(i % 37),
                QString::fromLatin1(Roles[role]), now, now, i % 50 == 7 ? 0 : 120,
                missed ? now - 400 * second : now - 2 * second, now - 2 * second, now + 1.0});
    }
}

// All of them in one transaction.
void fill(DbConnection& db, int count)
{
    db.inTransaction([&] { fillRows(db, count); }, QStringLiteral("the benchmark's devices"));
}

// The statement with its bound role written in as a literal, for the command-line tool.
QString literal(const SqlStatement& statement)
{
    QString text = statement.text;
    for (const QVariant& value : statement.values) {
        QString quoted = value.toString();
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        text.replace(text.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + quoted + QLatin1Char('\''));
    }
    return text;
}

double timeSqlite3(const QString& file, const QString& statement)
{
    std::vector<double> times;
    for (int i = 0; i < Rounds; ++i) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral("sqlite3"), {file, statement});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            std::fprintf(stderr, "vigilo-bench: sqlite3 failed: %s\n", process.readAllStandardError().constData());
            return -1;
        }
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return BenchFigures::median(times);
}

struct Figures {
    double window = 0;
    double sqlite3 = 0;
    int rows = 0;
};

// The window's re-read on the current tab, as the timer runs it, and the grid's first paint.
Figures timeTab(TForm1& form, const QString& file)
{
    TQorDbGrid* grid = form.findChild<TQorDbGrid*>(QStringLiteral("Grid"));
    std::vector<double> times;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        form.deviceList().RefreshList();
        grid->viewport()->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    Figures figures;
    figures.window = BenchFigures::median(times);
    figures.rows = form.GridData()->recordCount();
    figures.sqlite3 = timeSqlite3(file, literal({form.GridData()->sql(), form.GridData()->values()}));
    return figures;
}

bool bench(int count, QString& lastLine)
{
    TempInventory inventory(DbEngine::SQLite);
    const QString file = inventory.sqliteFile();
    // The window opens its own connection: this one is closed before it starts.
    fill(inventory.connection(), count);
    inventory.connection().close();
    const QString folder = inventory.folder();
    const QString iniPath = QDir(folder).filePath(QStringLiteral("vigilo.ini"));
    {
        IniStore ini(iniPath);
        const QString section = QStringLiteral("Connection");
        ini.writeString(section, QStringLiteral("RCT"), QStringLiteral("1"));
        ini.writeString(section, QStringLiteral("ConnectionString"),
            ConnectionString::forSqliteFile(QFileInfo(file).fileName()));
        for (const char* key : {"NativeLogon", "DoLogon", "SkipPrompt"})
            ini.writeString(section, QString::fromLatin1(key), QStringLiteral("1"));
        ini.updateFile();
    }

    TForm1 form({QStringLiteral("/IniFile"), iniPath}, folder);
    form.resize(820, 480);
    form.show();
    TQorDbGrid* grid = form.findChild<TQorDbGrid*>(QStringLiteral("Grid"));
    QElapsedTimer wait;
    wait.start();
    while (!grid->isEnabled() && wait.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    if (!grid->isEnabled()) {
        std::fprintf(stderr, "vigilo-bench: the window did not log on\n");
        return false;
    }
    form.refreshCycle().stop();
    QCoreApplication::processEvents();

    QTabBar* tabs = form.findChild<QTabBar*>(QStringLiteral("TabControl1"));
    tabs->setCurrentIndex(0);
    const Figures alert = timeTab(form, file);
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QString::fromLatin1(Roles[0]))
            tabs->setCurrentIndex(i);
    }
    const Figures role = timeTab(form, file);

    std::printf("%d devices, \"Alert\" tab (%d rows): re-read %.1f ms, sqlite3 %.1f ms, ratio %.2f\n", count,
        alert.rows, alert.window, alert.sqlite3, alert.window / alert.sqlite3);
    std::printf("%d devices, \"%s\" tab (%d rows): re-read %.1f ms, sqlite3 %.1f ms, ratio %.2f\n", count, Roles[0],
        role.rows, role.window, role.sqlite3, role.window / role.sqlite3);
    std::fflush(stdout);
    lastLine = QStringLiteral("%1 devices: re-read %2 ms, sqlite3 %3 ms, ratio %4, peak RSS %5 MiB")
                   .arg(count)
                   .arg(role.window, 0, 'f', 1)
                   .arg(role.sqlite3, 0, 'f', 1)
                   .arg(role.window / role.sqlite3, 0, 'f', 2)
                   .arg(double(BenchFigures::peakRssKiB()) / 1024.0, 0, 'f', 1);
    form.close();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // A failure is printed, never waited on.
    MessageBox::setResponder([](const MessageBox::Request& request) {
        std::fprintf(stderr, "vigilo-bench: %s\n", qPrintable(request.text));
        return QMessageBox::Ok;
    });
    QList<int> counts;
    for (const QString& argument : app.arguments().mid(1))
        counts.append(argument.toInt());
    if (counts.isEmpty())
        counts = {1000, 10000};
    QString lastLine;
    for (int count : counts) {
        if (count <= 0 || !bench(count, lastLine))
            return 1;
    }
    // The largest role tab; the resident memory is the peak of the whole run.
    std::printf("%s\n", qPrintable(lastLine));
    return 0;
}
