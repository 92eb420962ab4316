/*
 * A 20 ms timer polls the application's active modal widget and hands it to the first queued step
 * when the name fits; the clock started in the constructor bounds the whole run, not each step.
 */
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QWidget>

ModalDriver::ModalDriver(int limitMs, QObject* parent)
    : QObject(parent)
    , FLimitMs(limitMs)
{
    connect(&FTimer, &QTimer::timeout, this, &ModalDriver::tick);
    FTimer.start(20);
    FClock.start();
}

void ModalDriver::expect(const QString& objectName, Step step)
{
    FSteps.enqueue({objectName, std::move(step)});
}

void ModalDriver::whenModal(Step drive, int limitMs)
{
    // Parented to the application object so it outlives the caller; it deletes itself once its
    // single step ran or the limit passed.
    auto* driver = new ModalDriver(limitMs, qApp);
    driver->FAutoDelete = true;
    driver->expect({}, std::move(drive));
}

void ModalDriver::tick()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Past the limit each tick closes whatever modal dialog is up; the failure names only the
    // first missed step.
    if (FClock.elapsed() > FLimitMs) {
        if (!FSteps.isEmpty() && FFailure.isEmpty())
            FFailure = QStringLiteral("no modal dialog \"%1\" came up").arg(FSteps.head().name);
        if (modal)
            modal->close();
        if (FAutoDelete)
            deleteLater();
        return;
    }
    if (FSteps.isEmpty()) {
        if (FAutoDelete)
            deleteLater();
        return;
    }
    // The property marks a dialog already given to a step, so a dialog that stays open across
    // ticks never runs a second step.
    if (!modal || modal->property("drivenByTest").toBool())
        return;
    if (!FSteps.head().name.isEmpty() && modal->objectName() != FSteps.head().name)
        return;
    modal->setProperty("drivenByTest", true);
    const Pending pending = FSteps.dequeue();
    FSeen.append(pending.name);
    // Run outside this timer: a step that opens a nested dialog must not block the driver.
    QTimer::singleShot(0, modal, [modal, step = pending.step] { step(modal); });
}
