/*
 * Reads the [Pulsar] section's numbers, address family and site list from an IniStore. A value
 * that cannot be used as written is replaced by a fallback, and one sentence about it goes into a
 * problems list; nothing is raised as an error. readPace reads Parallel and Rate through
 * readBounded, and reads the address family into the same list. readSites splits Sites with
 * splitSites, which keeps quoted commas inside a name and reports a quote that was left open.
 */
#include "settings/PulsarSettings.h"

#include "settings/IniStore.h"

#include <algorithm>

namespace PulsarSettings
{

int readBounded(const IniStore& ini, const QString& section, const QString& key, int fallback, int low,
    int high, QStringList& problems)
{
    const QString written = ini.readString(section, key, QString()).trimmed();
    if (written.isEmpty())
        return fallback;
    bool number = false;
    // Letters, a fraction and a number too large for 64 bits all make toLongLong fail, which lands
    // in the first branch below and gives fallback.
    const qlonglong value = written.toLongLong(&number, 10);
    int used = fallback;
    QString why;
    if (!number) {
        why = QStringLiteral("is not a whole number");
    } else if (value < low) {
        // Below low, the fallback is used rather than low: Rate=0 with low 1 gives 5000, and
        // Parallel=-2 gives 1.
        why = QStringLiteral("is below %1").arg(low);
    } else if (value > high) {
        why = QStringLiteral("is above %1").arg(high);
        // Above high, the limit itself is used: Parallel=70000 gives 65535.
        used = high;
    } else {
        return int(value);
    }
    problems << QStringLiteral("%1=%2 in section [%3] of the settings file %4 %5; %6 is used")
                    .arg(key, written, section, ini.fileName(), why)
                    .arg(used);
    return used;
}

namespace
{

// The names of a Sites value: split at the commas outside double quotes, each name trimmed and
// stripped of its quotes. openQuote tells whether the last quote was never closed.
QStringList splitSites(const QString& written, bool& openQuote)
{
    QStringList names;
    QString name;
    bool quoted = false;
    // Each name is trimmed and kept only when it is not blank and not yet seen, so the value a,
    // "b,c", a gives a and b,c.
    const auto take = [&] {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && !names.contains(trimmed))
            names << trimmed;
        name.clear();
    };
    for (const QChar c : written) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            take();
        else
            name += c;
    }
    take();
    // A quote still open at the end means that everything after it went into the last name, commas
    // included.
    openQuote = quoted;
    return names;
}

} // namespace

Pace readPace(const IniStore& ini)
{
    Pace pace;
    // 0 and 1 both mean one device at a time.
    pace.parallel = std::max(readBounded(ini, Section, ParallelKey, 1, 0, MostParallel, pace.problems), 1);
    pace.rate = readBounded(ini, Section, RateKey, DefaultRate, 1, MostRate, pace.problems);
    pace.family = readAddressFamily(ini, pace.problems);
    return pace;
}

AddressFamily readAddressFamily(const IniStore& ini, QStringList& problems)
{
    const QString written = ini.readString(Section, AddressFamilyKey, QString()).trimmed();
    AddressFamily family = AddressFamily::Any;
    // An empty value raises no problem; only a non-empty value that parseAddressFamily rejects is
    // told.
    if (!written.isEmpty() && !parseAddressFamily(written, family))
        problems << QStringLiteral(
            "%1=%2 in section [%3] of the settings file %4 is none of any, ipv4 and ipv6; "
            "any is used")
                        .arg(AddressFamilyKey, written, Section, ini.fileName());
    return family;
}

Sites readSites(const IniStore& ini)
{
    Sites sites;
    const QString written = ini.readString(Section, SitesKey, QString()).trimmed();
    if (written.isEmpty())
        return sites;
    bool openQuote = false;
    sites.names = splitSites(written, openQuote);
    const QString where = QStringLiteral("%1=%2 in section [%3] of the settings file %4")
                              .arg(SitesKey, written, Section, ini.fileName());
    // A value of only commas or empty quotes, such as ,, or "", leaves names empty, and the
    // message reports every site.
    if (sites.names.isEmpty())
        sites.problems << where + QStringLiteral(" names no site; the devices of every site are pinged");
    else if (openQuote)
        sites.problems << where
                + QStringLiteral(" has a double quote that is not closed; the sites used are \"%1\"")
                      .arg(sites.names.join(QStringLiteral("\", \"")));
    return sites;
}

} // namespace PulsarSettings
