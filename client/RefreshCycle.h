#pragma once

#include <QBasicTimer>
#include <QObject>

// The periodic re-read of the main window's list: timer 1 with its tick a second, the count of
// seconds since the list was last read, the busy flag of a search or an action that holds the
// re-read back, and whether the last re-read failed. It decides; the window reads the list.
class RefreshCycle final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RefreshCycle)

public:
    // Seconds between two re-reads of the list.
    static constexpr int RefreshTicks = 15;

    explicit RefreshCycle(QObject* parent = nullptr);

    // The timer: one second() a second while it runs. Starting it forgets a failed re-read.
    void start();
    void stop();
    bool isActive() const { return FTimer.isActive(); }

    int ticks() const { return FTicks; }
    // A search or an action runs: the periodic re-read is skipped.
    bool busy() const { return FBusy; }
    void setBusy(bool busy) { FBusy = busy; }
    // The last periodic re-read failed; it is tried again every RefreshTicks seconds.
    bool readFailed() const { return FReadFailed; }

    // Whether the list is to be read again at this second.
    bool due() const;
    // A due re-read held back by busy: the count starts again, unless the last re-read failed
    // (the bar stays red until one succeeds).
    void skip();
    // One second more since the last re-read.
    void advance() { ++FTicks; }
    void readDone();
    // A failed re-read; true for the first one in a row, the one to report.
    bool readFailedNow();
    // Nothing read: the count at 0 and no failure (a logoff).
    void reset();

signals:
    void second();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer FTimer;
    int FTicks = 0;
    bool FBusy = false;
    bool FReadFailed = false;
};
