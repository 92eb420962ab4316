#pragma once

#include <QString>
#include <QStringList>

class IniStore;

// The section "Alerts" of the settings file: the command the server runs when a device falls
// silent or answers again. Without a command no alert is sent.
namespace AlertSettings
{

inline const QString Section = QStringLiteral("Alerts");
// The program and its arguments, split as a command line (quotes group, no shell).
inline const QString CommandKey = QStringLiteral("Command");
// Seconds a run may take before it is killed.
inline const QString TimeLimitKey = QStringLiteral("TimeLimit");
// More changes than this in one pass go to one run with the event "many".
inline const QString FloodKey = QStringLiteral("Flood");
// Every key above: the man pages name each one, and a test holds them to it.
inline const QStringList Keys {CommandKey, TimeLimitKey, FloodKey};

constexpr int DefaultTimeLimit = 30;
constexpr int MostTimeLimit = 3600;
constexpr int DefaultFlood = 20;
constexpr int MostFlood = 100000;

struct Alerts {
    QString command;
    int timeLimit = DefaultTimeLimit;
    int flood = DefaultFlood;
    // One sentence for each value the file gives that cannot be used as written.
    QStringList problems;
    bool enabled() const { return !command.isEmpty(); }
};

Alerts readAlerts(const IniStore& ini);

// A short fingerprint of the values in use (command, time limit, flood): two servers with the same
// digest alert alike. The settings file's own text is not taken, so that spacing and comments do
// not count.
QString digest(const Alerts& alerts);

} // namespace AlertSettings
