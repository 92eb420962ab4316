/*
 * Sorts each failed attempt into unresolved names or unsent requests, counting it and keeping its
 * kind's first error and first few hosts, and decides where it is told; summary() then reports
 * what add() kept out of view.
 */
#include "server/PassFailures.h"

#include "text/Counted.h"

void PassFailures::Kind::add(const QString& host, const QString& error)
{
    // Only the first error of a kind is kept for the closing line; later ones only raise the
    // count.
    if (++count == 1)
        firstError = error;
    if (examples.size() < Examples)
        examples << host;
}

PassFailures::Told PassFailures::add(EchoRound::Failure failure, const QString& host, const QString& error)
{
    // With Shown at 3, the first three unresolved names each get a status; the fourth goes on to
    // the check by error text.
    if (failure == EchoRound::Failure::NotResolved) {
        FNotResolved.add(host, error);
        if (FNotResolved.count <= Shown)
            return Told::Status;
    } else {
        // A kernel without room fails many devices at once: they are only counted.
        FNotSent.add(host, error);
    }
    if (FDetailed.contains(error))
        return Told::Counted;
    FDetailed.insert(error);
    return Told::Detail;
}

QString PassFailures::summary() const
{
    // Unresolved names appear here only past Shown, and then with their whole count: five
    // unresolved give 5, the three shown included.
    const int notResolved = FNotResolved.count > Shown ? FNotResolved.count : 0;
    if (FNotSent.count == 0 && notResolved == 0)
        return {};
    QStringList parts;
    if (FNotSent.count > 0)
        parts << QStringLiteral("%1 not sent (%2, first: %3)")
                     .arg(FNotSent.count)
                     .arg(FNotSent.firstError, FNotSent.examples.join(QStringLiteral(", ")));
    if (notResolved > 0)
        parts << QStringLiteral("%1 not resolved (first: %2)")
                     .arg(notResolved)
                     .arg(FNotResolved.examples.join(QStringLiteral(", ")));
    return QStringLiteral("Pinger: %1 could not be tried: %2; each different failure is on standard error")
        .arg(counted(FNotSent.count + notResolved, QStringLiteral("device")),
            parts.join(QStringLiteral("; ")));
}
