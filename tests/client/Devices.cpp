/*
 * Builds device rows for client tests through Devices::insert, with every time given as a day
 * count. dayAhead and at give a time a day from now or at a fixed time of day, and fillDemo uses
 * dayAhead for each row's next attempt. fillDemo walks a small table of roles and makes numbered
 * devices for each, with last answers aged so that the list shows each colour state. It then adds
 * one row that is not monitored and one with no role.
 */
#include "tests/client/Devices.h"

#include "inventory/DayCount.h"
#include "platform/db/DbConnection.h"
#include "tests/support/Devices.h"

#include <string_view>

namespace ClientDevices
{

double dayAhead()
{
    // Day counts are in days, so adding 1.0 puts the time exactly one day after now.
    return nowDayCount() + 1.0;
}

double at(int hour, int minute, int second)
{
    // A fixed day keeps a time built from the same hour, minute and second identical on every run,
    // whatever the clock says.
    return toDayCount(QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second)));
}

void fillDemo(DbConnection& db)
{
    const double now = nowDayCount();
    // One second as a fraction of a day, since a day has 86400 seconds: 63 * second is a time 63
    // seconds back.
    const double second = 1.0 / 86400.0;
    struct Role {
        const char* name;
        const char* prefix;
        const char* site;
        int count;
    };
    const Role roles[] = {{"Servers", "srv", "Data centre, hall 2", 9}, {"Printers", "prn", "Office, floor 1", 7},
        {"Routers", "rtr", "Wiring closet", 6}, {"Cameras", "cam", "Car park", 6}};
    int host = 10;
    for (const Role& role : roles) {
        for (int i = 1; i <= role.count; ++i, ++host) {
            Devices::Device device;
            device.address = QStringLiteral("127.0.%1.%2").arg(host / 50).arg(host % 50 + 1);
            // The routers are dual-stack: some are watched by their IPv6 address.
            if (role.prefix == std::string_view("rtr") && i % 2 == 1)
                device.address = QStringLiteral("2001:db8:10::%1").arg(i);
            // The number is padded to two digits: prefix srv and i 3 give srv-03.
            device.name = QStringLiteral("%1-%2").arg(QString::fromLatin1(role.prefix)).arg(i, 2, 10, QLatin1Char('0'));
            device.site = QString::fromLatin1(role.site);
            device.role = QString::fromLatin1(role.name);
            device.pingInterval = 60;
            device.nextPing = dayAhead();
            device.pingedAt = now - 3 * second;
            // Most answer; some are late (yellow), some lost (red), one never answered.
            switch (i) {
            // The interval is 60 s and the last attempt was 3 s ago. An answer 63 s old is late by
            // about one interval, while 900 s is far past two intervals.
            case 3:
                device.lastPing = now - 63 * second; // late: yellow
                break;
            case 5:
                device.lastPing = now - 900 * second; // lost: red
                break;
            // Only roles with at least seven devices reach this case, here Servers and Printers.
            case 7:
                device.lastPing = QVariant(); // never answered: red
                break;
            default:
                device.lastPing = now - 3 * second;
            }
            Devices::insert(db, device);
        }
    }
    // Not monitored: no ping columns.
    Devices::insert(db,
        {.address = QStringLiteral("127.0.2.1"), .pingInterval = 0, .nextPing = dayAhead(),
            .name = QStringLiteral("spare-laptop"), .site = QStringLiteral("Store room"),
            .role = QStringLiteral("Servers")});
    // No role yet, never pinged.
    Devices::insert(db,
        {.address = QStringLiteral("127.0.2.2"), .pingInterval = 120, .nextPing = dayAhead(),
            .name = QStringLiteral("new-switch"), .site = QStringLiteral("Wiring closet")});
}

} // namespace ClientDevices
