/*
 * Swaps every separator in a copy of the path, backslash to slash or back.
 */
#include "settings/Slashes.h"

QString ToForwardSlashes(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString ToBackSlashes(QString text)
{
    return text.replace(QLatin1Char('/'), QLatin1Char('\\'));
}
