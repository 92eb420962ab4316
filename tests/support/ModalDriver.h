#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Drives the modal dialogs of a test in order: each step waits for the modal dialog with its
// object name (an empty name takes any modal dialog) and then runs on it, from the event loop, so
// that a step may open further modal dialogs that later steps drive. A dialog still waiting after
// the time limit is closed, so that a failing test ends instead of hanging; Failure() then says
// which step was missed.
class ModalDriver final : public QObject
{
public:
    using Step = std::function<void(QWidget* dialog)>;

    explicit ModalDriver(int limitMs = 20000, QObject* parent = nullptr);

    void Expect(const QString& objectName, Step step);
    bool Done() const { return FSteps.isEmpty(); }
    // Names of the dialogs driven so far, in order.
    QStringList Seen() const { return FSeen; }
    QString Failure() const { return FFailure; }

    // Fire and forget: drives the next modal dialog, whatever its name, then goes away.
    static void WhenModal(Step drive, int limitMs = 10000);

private:
    struct Pending {
        QString name;
        Step step;
    };

    void Tick();

    QTimer FTimer;
    QElapsedTimer FClock;
    int FLimitMs;
    bool FAutoDelete = false;
    QQueue<Pending> FSteps;
    QStringList FSeen;
    QString FFailure;
};

inline void WhenModal(ModalDriver::Step drive, int limitMs = 10000)
{
    ModalDriver::WhenModal(std::move(drive), limitMs);
}
