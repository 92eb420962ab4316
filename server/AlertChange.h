#pragma once

#include <QString>

// A device that fell silent or answered again in a pass, or that an operator acknowledged: what
// its alert tells.
struct AlertChange {
    enum class Event { Down, Up, Ack };

    Event event = Event::Down;
    qint64 key = 0;
    QString address;
    // From the inventory once the pass has written its rows; empty when they could not be read.
    QString device;
    QString site;
    QString role;
    // Day counts; lastAnswer 0: never answered.
    double lastAnswer = 0;
    double time = 0;
    // The device's attempt before this one (a day count; 0: none), as its row held it.
    double previousAttempt = 0;
    // Of an acknowledgement: the operator's login name and comment.
    QString by;
    QString comment;
    // Of a "down": how many devices behind it are unreachable; -1 on an inventory without parents.
    int behind = -1;

    QString eventName() const
    {
        return event == Event::Down ? QStringLiteral("down")
            : event == Event::Up    ? QStringLiteral("up")
                                    : QStringLiteral("ack");
    }
};
