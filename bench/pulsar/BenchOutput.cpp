/*
 * Formats the benchmark's figures, where a negative time stands for a figure that was not
 * measured.
 */
#include "bench/pulsar/BenchOutput.h"

#include <algorithm>

namespace BenchOutput
{

void line(const QString& text)
{
    static QTextStream out(stdout);
    out << text << '\n';
    out.flush();
}

QString ms(qint64 milliseconds)
{
    return milliseconds >= 0 ? QStringLiteral("%1 ms").arg(milliseconds) : QStringLiteral("-");
}

double ratioValue(qint64 numerator, qint64 denominator)
{
    // A pass under a millisecond still divides: it counts as one.
    return double(numerator) / double(std::max<qint64>(denominator, 1));
}

QString ratio(qint64 numerator, qint64 denominator)
{
    if (numerator < 0 || denominator < 0)
        return QStringLiteral("-");
    // For example, 1500 over 0 gives "1500.00", since ratioValue counts a zero denominator as one.
    return QString::number(ratioValue(numerator, denominator), 'f', 2);
}

} // namespace BenchOutput
