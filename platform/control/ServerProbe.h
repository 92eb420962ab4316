#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>
#include <QTimer>

// The client's look at the server, made so that it never waits: whether a server lives comes
// from its instance lock at once; whether it answers and pings comes from a status query whose
// answer arrives later through the event loop. A server that lives but gives no answer within
// AnswerTimeoutMs (stopped by a signal, stuck in a call, its queue full) is NotResponding.
class ServerProbe : public QObject
{
    Q_OBJECT
public:
    enum class State { NotRunning, Pinging, Stopped, NotResponding };
    static constexpr int AnswerTimeoutMs = 3000;

    explicit ServerProbe(QObject* parent = nullptr);
    ~ServerProbe() override;

    // Looks again: NotRunning at once when no server lives; else sends a status query unless one
    // is still on its way. Never blocks.
    void refresh();
    // What was learnt last; a living server is taken to ping until its first answer says more.
    State state() const { return FState; }
    // Process id of the living server, 0 when none lives (negative when it cannot be read).
    qint64 process() const { return FProcess; }
    // A status query is on its way: state() still has the last answer.
    bool asking() const { return FAsking; }

signals:
    void stateChanged(ServerProbe::State state);

private:
    void sendQuery();
    void readAnswer();
    void giveUp();
    void finish(State state);

    QLocalSocket FSocket;
    QTimer FTimeout;
    QByteArray FAnswer;
    bool FAsking = false;
    State FState = State::NotRunning;
    qint64 FProcess = 0;
};
