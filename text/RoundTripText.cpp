#include "text/RoundTripText.h"

QString roundTripText(double ms)
{
    const QString unit = QStringLiteral(" ms");
    if (ms <= 0)
        return QStringLiteral("0") + unit;
    // Below a microsecond the clock says nothing more; 'g' would write an exponent there.
    if (ms < 0.001)
        return QStringLiteral("< 0.001") + unit;
    // Just under 1 ms rounds up: written as from 1 ms on, not as "1 ms" beside "1.00 ms".
    if (ms < 0.9995)
        return QString::number(ms, 'g', 3) + unit;
    return QString::number(ms, 'f', ms < 10 ? 2 : ms < 100 ? 1 : 0) + unit;
}
