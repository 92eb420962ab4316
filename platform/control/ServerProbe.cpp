#include "platform/control/ServerProbe.h"

#include "platform/control/ControlChannel.h"
#include "platform/control/ControlRecord.h"

ServerProbe::ServerProbe(QObject* parent)
    : QObject(parent)
{
    FTimeout.setSingleShot(true);
    FTimeout.setInterval(AnswerTimeoutMs);
    connect(&FTimeout, &QTimer::timeout, this, [this] { finish(State::NotResponding); });
    connect(&FSocket, &QLocalSocket::connected, this, &ServerProbe::sendQuery);
    connect(&FSocket, &QLocalSocket::readyRead, this, &ServerProbe::readAnswer);
    connect(&FSocket, &QLocalSocket::disconnected, this, &ServerProbe::giveUp);
    connect(&FSocket, &QLocalSocket::errorOccurred, this, &ServerProbe::giveUp);
}

ServerProbe::~ServerProbe()
{
    // The socket goes after the timer and says it disconnected as it goes: nothing of this probe
    // may hear that any more.
    FSocket.disconnect(this);
}

void ServerProbe::refresh()
{
    FProcess = ControlChannel::serverProcess();
    if (FProcess == 0) {
        if (FAsking) {
            FTimeout.stop();
            FAsking = false;
            FSocket.abort();
        }
        finish(State::NotRunning);
        return;
    }
    if (FAsking)
        return;
    if (FState == State::NotRunning)
        finish(State::Pinging);
    FAsking = true;
    FAnswer.clear();
    FTimeout.start();
    FSocket.abort();
    FSocket.connectToServer(ControlChannel::serverName());
}

void ServerProbe::sendQuery()
{
    FSocket.write(ControlRecord {ControlChannel::StatusQuery, 0, 0}.toBytes());
}

void ServerProbe::readAnswer()
{
    FAnswer += FSocket.readAll();
    if (!FAnswer.contains('\n'))
        return;
    const QByteArray answer = FAnswer.left(FAnswer.indexOf('\n'));
    finish(answer == ControlChannel::StoppedAnswer ? State::Stopped : State::Pinging);
}

void ServerProbe::giveUp()
{
    // The connection ended or failed before an answer: a server that lives but does not take
    // the query does not respond; the time-out is not waited for.
    if (FAsking && FSocket.bytesAvailable() > 0)
        readAnswer();
    if (FAsking)
        finish(State::NotResponding);
}

void ServerProbe::finish(State state)
{
    if (FAsking) {
        FAsking = false;
        FTimeout.stop();
        FSocket.abort();
    }
    if (state == FState)
        return;
    FState = state;
    emit stateChanged(state);
}
