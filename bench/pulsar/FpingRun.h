#pragma once

#include <QString>
#include <QStringList>

// fping over a list of addresses, one echo request each with a 100 ms time-out
// (fping -c1 -t100 -iI -q -f LIST), timed from start to end of the process.
namespace FpingRun
{

struct Result {
    qint64 ms = -1;
    // Addresses whose summary line says the one request was answered.
    int answered = 0;
    QString problem;
};

// prefix runs fping through another program (ip netns exec NAME); empty: directly.
Result run(const QString& listFile, int count, int intervalMs, const QStringList& prefix = {});
// "fping -c1 -t100 -iI".
QString label(int intervalMs);

} // namespace FpingRun
