/*
 * Runs fping once over a list file, optionally under a prefix such as ip netns exec, through
 * ProcessRunner with a time limit that grows with the list. It turns the per-address summaries on
 * standard error into a count of answered addresses. The measured time includes starting the
 * process and any prefix program.
 */
#include "bench/pulsar/FpingRun.h"

#include "tests/support/ProcessRunner.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace FpingRun
{

namespace
{

// Summary lines on standard error: "127.0.0.1 : xmt/rcv/%loss = 1/1/0%, ...".
int countAnswered(const QByteArray& summary)
{
    // Only the rcv field is captured. An address counts once if that field is at least 1, so
    // "1/1/0%" counts and "1/0/100%" does not.
    static const QRegularExpression line(
        QStringLiteral("^\\S+\\s*: xmt/rcv/%loss = \\d+/(\\d+)/"), QRegularExpression::MultilineOption);
    int answered = 0;
    for (auto match = line.globalMatch(QString::fromLatin1(summary)); match.hasNext();) {
        if (match.next().captured(1).toInt() > 0)
            ++answered;
    }
    return answered;
}

} // namespace

QString label(int intervalMs)
{
    return QStringLiteral("fping -c1 -t100 -i%1").arg(intervalMs);
}

Result run(const QString& listFile, int count, int intervalMs, const QStringList& prefix)
{
    const QStringList fping {QStringLiteral("fping"), QStringLiteral("-c1"), QStringLiteral("-t100"),
        QStringLiteral("-i%1").arg(intervalMs), QStringLiteral("-q"), QStringLiteral("-f"), listFile};
    const QStringList command = prefix + fping;
    // fping -i1 takes about 1.3 ms a device here; far more means something is wrong.
    const int limitMs = 30000 + count * std::max(intervalMs, 1) * 5;
    // The limit above works out as follows: 1000 devices at -i1 give 30000 + 1000 * 1 * 5 = 35000
    // ms, and -i0 is counted as -i1.
    QElapsedTimer timer;
    timer.start();
    const ProcessRunner::Result process = ProcessRunner::run(command.first(), command.mid(1), limitMs);
    const qint64 elapsed = timer.elapsed();
    Result result;
    if (!process.started) {
        result.problem = QStringLiteral("%1 did not start").arg(command.first());
        return result;
    }
    if (!process.finished) {
        result.problem
            = QStringLiteral("%1 took longer than %2 ms and was killed").arg(command.first()).arg(limitMs);
        return result;
    }
    result.ms = elapsed;
    // With -q fping prints only the summaries, on standard error, which is why the count is read
    // there.
    result.answered = countAnswered(process.standardError);
    // fping ends with 1 when some address did not answer, anything above is an error of its own.
    if (process.exitCode > 1 || result.answered == 0)
        result.problem = QStringLiteral("%1 ended with code %2: %3")
                             .arg(label(intervalMs))
                             .arg(process.exitCode)
                             .arg(QString::fromLocal8Bit(process.standardError.left(300)).trimmed());
    // When a problem is set after the count, ms and answered stay filled, so the caller still has
    // the figures.
    return result;
}

} // namespace FpingRun
