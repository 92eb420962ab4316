/*
 * Reads the Alerts section into an Alerts value: the trimmed command, plus two numbers held to
 * their ranges, with notes on any value that cannot be used. digest turns the values in use into a
 * short fingerprint.
 */
#include "settings/AlertSettings.h"

#include "settings/IniStore.h"
#include "settings/PulsarSettings.h"

#include <QCryptographicHash>

namespace AlertSettings
{

Alerts readAlerts(const IniStore& ini)
{
    Alerts alerts;
    alerts.command = ini.readString(Section, CommandKey, QString()).trimmed();
    // Passes the range 1 to MostTimeLimit and the list that collects the problems.
    alerts.timeLimit = PulsarSettings::readBounded(
        ini, Section, TimeLimitKey, DefaultTimeLimit, 1, MostTimeLimit, alerts.problems);
    alerts.flood
        = PulsarSettings::readBounded(ini, Section, FloodKey, DefaultFlood, 1, MostFlood, alerts.problems);
    return alerts;
}

} // namespace AlertSettings

QString AlertSettings::digest(const Alerts& alerts)
{
    // Newlines keep the values apart, so the command "a1" with limit 0 differs from "a" with limit
    // 10. The digest is the first 16 hex digits of SHA-256.
    const QString values = alerts.command + u'\n' + QString::number(alerts.timeLimit) + u'\n'
        + QString::number(alerts.flood);
    return QString::fromLatin1(
        QCryptographicHash::hash(values.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}
