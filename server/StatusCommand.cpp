/*
 * Asks the running server for its state and turns the answer into one line and an exit code: 0
 * when it pings or is stopped, 1 otherwise.
 */
#include "server/StatusCommand.h"

#include "platform/control/ServerProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextStream>

int printServerStatus(QTextStream& out)
{
    ServerProbe probe;
    probe.refresh();
    // The probe gives up by itself after AnswerTimeoutMs; the deadline only guards that promise.
    const QDeadlineTimer deadline(ServerProbe::AnswerTimeoutMs * 2);
    // Each round blocks up to 100 ms waiting for events, so the wait does not spin the processor.
    while (probe.asking() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const QString process
        = probe.process() > 0 ? QStringLiteral(" (process %1)").arg(probe.process()) : QString();
    // A probe still asking when the deadline passes counts as not responding.
    const ServerProbe::State state = probe.asking() ? ServerProbe::State::NotResponding : probe.state();
    switch (state) {
    case ServerProbe::State::Pinging:
        out << "Pulsar Service runs and pings" << process << Qt::endl;
        return 0;
    case ServerProbe::State::Stopped:
        out << "Pulsar Service runs, its pinging stopped" << process << Qt::endl;
        return 0;
    case ServerProbe::State::NotResponding:
        out << "Pulsar Service is not responding" << process
            << "; it holds its place, so no other starts beside it until it is ended" << Qt::endl;
        return 1;
    // Breaks to the not-running line after the switch.
    case ServerProbe::State::NotRunning:
        break;
    }
    out << "Pulsar Service is not running" << Qt::endl;
    return 1;
}
