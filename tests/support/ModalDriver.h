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
// the time limit is closed, so that a failing test ends instead of hanging; failure() then says
// which step was missed.
class ModalDriver final : public QObject
{
public:
    using Step = std::function<void(QWidget* dialog)>;

    explicit ModalDriver(int limitMs = 20000, QObject* parent = nullptr);

    void expect(const QString& objectName, Step step);
    bool done() const { return FSteps.isEmpty(); }
    // Names of the dialogs driven so far, in order.
    QStringList seen() const { return FSeen; }
    QString failure() const { return FFailure; }

    // Fire and forget: drives the next modal dialog, whatever its name, then goes away.
    static void whenModal(Step drive, int limitMs = 10000);

private:
    struct Pending {
        QString name;
        Step step;
    };

    void tick();

    QTimer FTimer;
    QElapsedTimer FClock;
    int FLimitMs;
    bool FAutoDelete = false;
    QQueue<Pending> FSteps;
    QStringList FSeen;
    QString FFailure;
};

inline void whenModal(ModalDriver::Step drive, int limitMs = 10000)
{
    ModalDriver::whenModal(std::move(drive), limitMs);
}
