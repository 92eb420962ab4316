#pragma once

#include <QString>
#include <QStringList>

// The devices of the benchmark's inventories. Answering devices are on 127.0.x.y, which answers on
// any loopback interface. Silent devices are on 10.200.x.y and exist only inside the network
// namespace the benchmark makes, where those addresses lead to an interface that drops them:
// never ping them anywhere else.
namespace BenchDevices
{

constexpr int MaxDevices = 40 * 254 * 6;

QString answeringAddress(int index);
QString silentAddress(int index);
// N answering devices.
QStringList answering(int count);
// N devices of which every tenth is silent.
QStringList tenthSilent(int count);
bool isSilent(const QString& address);

// One address a line, as fping -f reads it.
void writeList(const QString& file, const QStringList& addresses);
// Creates the inventory tables at the connection string and adds one device per address (pinged
// every 60 s, not slow), in one transaction; withHistory false: without the latency history, as
// an inventory of an earlier installation. Throws DbError.
void fillInventory(const QString& connectionString, const QStringList& addresses, bool withHistory = true);

} // namespace BenchDevices
