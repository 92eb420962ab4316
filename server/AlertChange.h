#pragma once

#include <QString>

// A device that fell silent or answered again in a pass: what its alert tells.
struct AlertChange {
    enum class Event { Down, Up };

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
    // Of a "down": how many devices behind it are unreachable; -1 on an inventory without parents.
    int behind = -1;

    QString eventName() const { return event == Event::Down ? QStringLiteral("down") : QStringLiteral("up"); }
};
