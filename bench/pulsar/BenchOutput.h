#pragma once

#include <QString>
#include <QTextStream>

// Printing the figures: one stream on standard output, times and ratios in one format.
namespace BenchOutput
{

// Writes one line and flushes it, so that a long run shows its progress.
void line(const QString& text);
// "1234 ms", or "-" for a time that was not measured.
QString ms(qint64 milliseconds);
// numerator / denominator with two decimals, or "-" when either is missing.
QString ratio(qint64 numerator, qint64 denominator);
double ratioValue(qint64 numerator, qint64 denominator);

} // namespace BenchOutput
