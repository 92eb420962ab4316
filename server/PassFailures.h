#pragma once

#include "platform/icmp/EchoRound.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The devices of one pass that could not be tried, kept readable: the first names that did not
// resolve get a status of their own, every different failure its line on standard error, and the
// rest one status line with the counts and the first examples at the end of the pass. A failure
// told in the very words of one before it (every IPv6 device of a system without IPv6) is only
// counted: a thousand identical lines a pass would bury the rest of the log.
class PassFailures
{
public:
    // Names that did not resolve shown one by one before the rest are only counted.
    static constexpr int Shown = 3;
    // Hosts named as examples in the closing line.
    static constexpr int Examples = 3;

    // Where a failure is told.
    enum class Told { Status, Detail, Counted };
    // Counts a failure and says where it is to be told.
    Told add(EchoRound::Failure failure, const QString& host, const QString& error);
    // The closing status: what was not shown one by one; empty when nothing was left out.
    QString summary() const;

private:
    struct Kind {
        int count = 0;
        QString firstError;
        QStringList examples;
        void add(const QString& host, const QString& error);
    };
    Kind FNotResolved;
    Kind FNotSent;
    // The failures told on standard error so far.
    QSet<QString> FDetailed;
};
