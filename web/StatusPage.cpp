/*
 * Builds the HTML status page, the page shown when the devices cannot be read, and the JSON list,
 * all from the same devices and ServerFigures. The page is written in order into a ResponseBody:
 * head with the title, style, status line, legend and filter box, then the Alert section, the
 * sections by role, the servers table, and finally tail with the reload script. The JSON writer
 * renders the server part as one compact document and then streams each device object after it.
 * Every text from the inventory or the servers passes through esc on its way into the HTML.
 */
#include "web/StatusPage.h"

#include "inventory/DayCount.h"
#include "text/Counted.h"
#include "text/RoundTripText.h"
#include "web/MetricsText.h"
#include "web/WebParents.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace
{

// The reload keeps the scroll position and the filter in the tab's session storage.
constexpr int RefreshSeconds = 15;

// toHtmlEscaped escapes <, >, & and the double quote, so the same helper also serves attribute
// values such as the filter box's.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// The client's yellow and red (and its white text on red).
const char Style[] = R"(
*{box-sizing:border-box}
body{margin:0;font-family:system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;font-size:15px;
color:#111;background:#fff}
header{position:sticky;top:0;background:#f4f4f4;border-bottom:1px solid #ccc;padding:.5em .75em;z-index:1}
h1{font-size:1.15em;margin:0 0 .2em}
h2{font-size:1.05em;margin:1em .75em .3em}
p{margin:.2em 0}
.status{color:#333;font-size:.9em}
.legend{font-size:.85em}
.legend .item{display:inline-block;margin-right:1em}
.legend .late,.legend .lost{display:inline-block;padding:0 .4em;margin-right:.3em;border:1px solid #999}
input[type=search]{width:100%;max-width:28em;font-size:1em;padding:.35em;margin-top:.3em}
.scroll{overflow-x:auto;margin:0 .75em}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;padding:.3em .5em;border-bottom:1px solid #ddd;white-space:nowrap}
th{font-size:.85em;color:#444}
td.name{white-space:normal;min-width:8em}
.late{background:#ffff00;color:#000}
.lost{background:#ff0000;color:#fff}
.behind{background:#a6caf0;color:#000}
.legend .behind{display:inline-block;padding:0 .4em;margin-right:.3em;border:1px solid #999}
.empty{margin:.3em .75em;color:#333}
.error{margin:1em .75em;color:#a00}
@media (max-width:600px){.site,.rtt{display:none}}
)";

// Hides every body row except the server rows whose text lacks the filter, compared in lower case.
// A filter given by the server wins, and only an empty box takes the stored one. The scroll
// position is saved before each reload, and %1 is the delay in milliseconds that tail fills in.
// The storage calls sit in try blocks, so a browser that refuses storage still filters and
// reloads.
const char Script[] = R"(
(function(){
var f=document.getElementById('filter');
function apply(){var q=f.value.trim().toLowerCase();
document.querySelectorAll('tbody tr:not(.server)').forEach(function(r){r.hidden=q!==''&&r.textContent.toLowerCase().indexOf(q)<0;});}
try{history.scrollRestoration='manual';var s=sessionStorage;
if(f.value===''&&s.getItem('filter'))f.value=s.getItem('filter');
var y=s.getItem('scroll');if(y)window.scrollTo(0,+y);}catch(e){}
f.addEventListener('input',function(){apply();try{sessionStorage.setItem('filter',f.value);}catch(e){}});
apply();
setTimeout(function(){try{sessionStorage.setItem('scroll',String(window.scrollY));}catch(e){}location.reload();},%1);
})();
)";

// Only late and lost devices get a colour class; normal and unmonitored ones leave the cell plain.
QString stateClass(const WebDevice& device)
{
    switch (device.state()) {
    case TLastPingState::Late:
        return QStringLiteral("late");
    case TLastPingState::Lost:
        return QStringLiteral("lost");
    default:
        return {};
    }
}

// Lost is named "down" in the JSON; the return after the switch covers a value outside the four
// cases.
QString stateName(const WebDevice& device)
{
    switch (device.state()) {
    case TLastPingState::Unmonitored:
        return QStringLiteral("unmonitored");
    case TLastPingState::Normal:
        return QStringLiteral("normal");
    case TLastPingState::Late:
        return QStringLiteral("late");
    case TLastPingState::Lost:
        return QStringLiteral("down");
    }
    return {};
}

// Empty for unmonitored devices, and "never" when the day count is 0.
QString lastAnswerText(const WebDevice& device)
{
    if (!device.monitored())
        return {};
    return device.lastPing == 0 ? QStringLiteral("never") : formatDayCount(device.lastPing);
}

QString roundTrip(const WebDevice& device)
{
    return device.monitored() && device.roundTripMs ? roundTripText(*device.roundTripMs)
                                                    : QString();
}

// Role sections are made only for lists that are not empty, so emptyText only ever shows for the
// Alert list.
void table(ResponseBody& out, const QList<const WebDevice*>& devices, const QString& emptyText)
{
    if (devices.isEmpty()) {
        out += QStringLiteral("<p class=\"empty\">") + esc(emptyText) + QStringLiteral("</p>\n");
        return;
    }
    out += QStringLiteral("<div class=\"scroll\"><table><thead><tr><th>Name</th><th>Address</th>"
                          "<th class=\"site\">Site</th><th>Last answer</th><th class=\"rtt\">Round trip</th>"
                          "</tr></thead><tbody>\n");
    for (const WebDevice* device : devices) {
        // Such a row puts "behind" and the parent's name in the last-answer column instead of the
        // time, and takes no state colour.
        if (!device->behind.isEmpty()) {
            // Unreachable behind a parent that is down: under it, in a colour of its own.
            out += QStringLiteral("<tr class=\"unreachable\"><td class=\"name\">\u21b3 ") + esc(device->name)
                + QStringLiteral("</td><td>") + esc(device->address)
                + QStringLiteral("</td><td class=\"site\">") + esc(device->site)
                + QStringLiteral("</td><td class=\"behind\">behind ") + esc(device->behind)
                + QStringLiteral("</td><td class=\"rtt\">") + esc(roundTrip(*device))
                + QStringLiteral("</td></tr>\n");
            continue;
        }
        const QString state = stateClass(*device);
        // Only the last-answer cell carries the state's class.
        out += QStringLiteral("<tr><td class=\"name\">") + esc(device->name) + QStringLiteral("</td><td>")
            + esc(device->address) + QStringLiteral("</td><td class=\"site\">") + esc(device->site)
            + (state.isEmpty() ? QStringLiteral("</td><td>")
                               : QStringLiteral("</td><td class=\"") + state + u'"' + u'>')
            + esc(lastAnswerText(*device)) + QStringLiteral("</td><td class=\"rtt\">")
            + esc(roundTrip(*device)) + QStringLiteral("</td></tr>\n");
    }
    out += QStringLiteral("</tbody></table></div>\n");
}

QString lastPassText(const PingServers::Server& server)
{
    if (!server.pass.ended.isValid())
        return QStringLiteral("none yet");
    // Shown in the local time of the machine that makes the page.
    return server.pass.ended.toLocalTime().toString(QStringLiteral("dd.MM.yy hh:mm:ss"));
}

// The inventory's servers: each with its state, the silent ones in red.
void servers(ResponseBody& out, const ServerRoll& roll)
{
    if (roll.isEmpty())
        return;
    // One instant for every state and for alertsDiffer, so the whole table is judged at a single
    // moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    out += QStringLiteral("<section id=\"servers\"><h2>Ping servers (%1)</h2>\n").arg(roll.servers().size());
    if (roll.alertsDiffer(now))
        out += QStringLiteral("<p class=\"empty\"><span class=\"lost\">Servers alert differently:</span> "
                              "their [Alerts] settings differ, so a device's alerts depend on which "
                              "server pings it.</p>\n");
    out += QStringLiteral("<div class=\"scroll\"><table><thead><tr><th>Server</th><th>State</th>"
                          "<th>Last pass</th><th class=\"rtt\">Devices</th><th class=\"site\">Version</th>"
                          "</tr></thead><tbody>\n");
    for (const PingServers::Server& server : roll.servers()) {
        const QString state = roll.stateOf(server, now);
        // Any state other than "pinging" is shown in red; the device count and the version sit in
        // columns classed rtt and site, which the style hides on screens narrower than 600 pixels.
        out += QStringLiteral("<tr class=\"server\"><td class=\"name\">") + esc(ServerRoll::describe(server))
            + (state == u"pinging" ? QStringLiteral("</td><td>") : QStringLiteral("</td><td class=\"lost\">"))
            + esc(state) + QStringLiteral("</td><td>") + esc(lastPassText(server))
            + QStringLiteral("</td><td class=\"rtt\">") + QString::number(server.pass.devices)
            + QStringLiteral("</td><td class=\"site\">") + esc(server.version) + QStringLiteral("</td></tr>\n");
    }
    out += QStringLiteral("</tbody></table></div></section>\n");
}

// The status text; then, once a pass has ended, its end time, its device count and its duration
// with one decimal (3.46 seconds shows as 3.5); then the roll's summary when it is not empty.
QString serverLine(const ServerFigures& server)
{
    QString line = server.status;
    if (server.passed())
        line += QStringLiteral(" \u00B7 last pass %1: %2 in %3 s")
                    .arg(server.pass.ended.toString(QStringLiteral("dd.MM.yy hh:mm:ss")),
                        counted(server.pass.devices, QStringLiteral("device")),
                        QString::number(server.pass.seconds, 'f', 1));
    const QString servers = server.roll.summary(QDateTime::currentDateTimeUtc());
    if (!servers.isEmpty())
        line += QStringLiteral(" \u00B7 ") + servers;
    return line;
}

QString head(const ServerFigures& server, const QString& host, const QString& filter)
{
    const QString title = QStringLiteral("Pulsar on ") + host;
    // The noscript refresh reloads every RefreshSeconds even without script; the filter is escaped
    // into the input's value attribute.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<noscript><meta http-equiv=\"refresh\" content=\"%1\"></noscript>\n"
                          "<title>")
               .arg(RefreshSeconds)
        + esc(title) + QStringLiteral("</title>\n<style>") + QLatin1String(Style)
        + QStringLiteral("</style></head>\n<body>\n<header><h1>") + esc(title)
        + QStringLiteral("</h1>\n<p class=\"status\">") + esc(serverLine(server))
        + QStringLiteral("</p>\n<p class=\"legend\"><span class=\"item\"><span class=\"late\">yellow</span>"
                         "no answer at the last try, for at most twice the interval</span> "
                         "<span class=\"item\"><span class=\"lost\">red</span>down: no answer for longer, or "
                         "never</span></p>\n"
                         "<input id=\"filter\" type=\"search\" placeholder=\"Filter by name, address, site\" "
                         "aria-label=\"Filter\" autocomplete=\"off\" value=\"")
        + esc(filter) + QStringLiteral("\"></header>\n<main>\n");
}

QString tail()
{
    // The script's %1 takes milliseconds: 15 seconds become 15000.
    return QStringLiteral("</main>\n<script>") + QString::fromLatin1(Script).arg(RefreshSeconds * 1000)
        + QStringLiteral("</script>\n</body></html>\n");
}

QJsonValue jsonTime(double dayCount)
{
    // A day count of 0 becomes JSON null; any other becomes an ISO 8601 time.
    return dayCount == 0 ? QJsonValue() : QJsonValue(fromDayCount(dayCount).toString(Qt::ISODate));
}

QJsonObject deviceJson(const WebDevice& device)
{
    // For unmonitored devices the times, the round trip and up are null rather than missing, so
    // every object has the same keys, with behind as the only optional one.
    QJsonObject item {
        {QStringLiteral("address"), device.address},
        {QStringLiteral("name"), device.name},
        {QStringLiteral("site"), device.site},
        {QStringLiteral("role"), device.role},
        {QStringLiteral("pingInterval"), device.pingInterval},
        {QStringLiteral("state"), stateName(device)},
        {QStringLiteral("alert"), device.inAlertList()},
        {QStringLiteral("lastAnswer"), device.monitored() ? jsonTime(device.lastPing) : QJsonValue()},
        {QStringLiteral("lastTry"), device.monitored() ? jsonTime(device.pingedAt) : QJsonValue()},
        {QStringLiteral("roundTripMs"),
            device.monitored() && device.roundTripMs ? QJsonValue(*device.roundTripMs) : QJsonValue()},
    };
    item.insert(QStringLiteral("up"), device.monitored() ? QJsonValue(!device.down()) : QJsonValue());
    if (!device.behind.isEmpty())
        item.insert(QStringLiteral("behind"), device.behind);
    return item;
}

QJsonObject serversJson(const ServerRoll& roll)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray list;
    // Each server's state is judged against the same now as alertsDiffer below.
    for (const PingServers::Server& server : roll.servers()) {
        list << QJsonObject {
            {QStringLiteral("server"), server.key},
            {QStringLiteral("host"), server.host},
            {QStringLiteral("processId"), server.processId},
            {QStringLiteral("sites"), QJsonArray::fromStringList(server.sites)},
            {QStringLiteral("version"), server.version},
            {QStringLiteral("alertsDigest"), server.alertsDigest},
            {QStringLiteral("state"), roll.stateOf(server, now)},
            {QStringLiteral("started"), server.started.toString(Qt::ISODate)},
            {QStringLiteral("lastPass"),
                server.pass.ended.isValid() ? QJsonValue(server.pass.ended.toString(Qt::ISODate)) : QJsonValue()},
            {QStringLiteral("passDevices"), server.pass.devices},
            {QStringLiteral("passFailures"), server.pass.failures},
            {QStringLiteral("status"), server.status},
        };
    }
    return {{QStringLiteral("silentAfterSeconds"), roll.silentAfterSeconds()},
        {QStringLiteral("alertsDiffer"), roll.alertsDiffer(now)}, {QStringLiteral("list"), list}};
}

} // namespace

QByteArray statusPage(
    const QList<WebDevice>& devices, const ServerFigures& server, const QString& host, const QString& filter)
{
    // statusPage and the other wrappers use a plain body, so finish returns the uncompressed text.
    ResponseBody body;
    writeStatusPage(body, devices, server, host, filter);
    return body.finish();
}

void writeStatusPage(ResponseBody& out, const QList<WebDevice>& devices, const ServerFigures& server,
    const QString& host, const QString& filter)
{
    out += head(server, host, filter);
    // Pointers into devices, which stay valid for the whole call; a device can sit both in the
    // Alert list and in its role's section.
    QList<const WebDevice*> alerts;
    // By role, the devices without one first, as the client's first tab has them.
    QMap<QString, QList<const WebDevice*>> byRole;
    QList<const WebDevice*> noRole;
    // Each device is filed once by role, and the empty role goes into its own list, which comes
    // before the sorted roles.
    for (const WebDevice& device : devices) {
        if (device.inAlertList())
            alerts << &device;
        if (device.role.isEmpty())
            noRole << &device;
        else
            byRole[device.role] << &device;
    }
    listUnderParents(alerts);
    out += QStringLiteral("<section id=\"alert\"><h2>Alert (%1)</h2>\n").arg(alerts.size());
    // The light-blue legend appears only when at least one alert row is unreachable.
    if (std::any_of(alerts.cbegin(), alerts.cend(),
            [](const WebDevice* device) { return !device->behind.isEmpty(); }))
        out += QStringLiteral(
            "<p class=\"legend empty\"><span class=\"behind\">light blue</span>unreachable: no "
            "answer behind its parent, which is down</p>\n");
    table(out, alerts, QStringLiteral("Every pinged device answers."));
    out += QStringLiteral("</section>\n");
    // QMap keys come sorted by code unit, with upper case first; the collator sorts them again
    // ignoring case, so "router" comes before "Switch".
    QStringList roles = byRole.keys();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(roles.begin(), roles.end(), collator);
    const auto section = [&](const QString& caption, const QList<const WebDevice*>& list) {
        // Each heading carries the section's count, as in "No role (3)".
        out += QStringLiteral("<section class=\"role\"><h2>") + esc(caption)
            + QStringLiteral(" (%1)</h2>\n").arg(list.size());
        table(out, list, {});
        out += QStringLiteral("</section>\n");
    };
    if (!noRole.isEmpty())
        section(QStringLiteral("No role"), noRole);
    // std::as_const keeps the loop from detaching the list; every key exists, so byRole[role] adds
    // no entry.
    for (const QString& role : std::as_const(roles))
        section(role, byRole[role]);
    // An empty inventory still shows the Alert section with its empty text, and then this line.
    if (devices.isEmpty())
        out += QStringLiteral("<p class=\"empty\">The inventory holds no device.</p>\n");
    servers(out, server.roll);
    out += tail();
}

QByteArray unavailablePage(const QString& reason, const ServerFigures& server, const QString& host)
{
    // Built whole as one string and encoded once, without a ResponseBody, and with an empty filter
    // box.
    return (head(server, host, {}) + QStringLiteral("<p class=\"error\">The devices cannot be read: ")
        + esc(reason) + QStringLiteral("</p>\n") + tail())
        .toUtf8();
}

QByteArray devicesJson(const QList<WebDevice>& devices, const ServerFigures& server, const QString& host)
{
    ResponseBody body;
    writeDevicesJson(body, devices, server, host);
    return body.finish();
}

void writeDevicesJson(
    ResponseBody& out, const QList<WebDevice>& devices, const ServerFigures& server, const QString& host)
{
    QJsonObject about {
        {QStringLiteral("host"), host},
        {QStringLiteral("version"), buildVersion()},
        {QStringLiteral("status"), server.status},
        {QStringLiteral("alertRuns"), server.alertRuns},
    };
    // lastPass is present only after the first pass has ended.
    if (server.passed())
        about.insert(QStringLiteral("lastPass"),
            QJsonObject {
                {QStringLiteral("ended"), server.pass.ended.toString(Qt::ISODate)},
                {QStringLiteral("seconds"), server.pass.seconds},
                {QStringLiteral("devices"), server.pass.devices},
                {QStringLiteral("failures"), server.pass.failures},
            });
    QJsonObject document {{QStringLiteral("server"), about}};
    if (!server.roll.isEmpty())
        document.insert(QStringLiteral("servers"), serversJson(server.roll));
    // The devices one object at a time into the document's last member, so that the list of a
    // large inventory is never held as one JSON tree.
    QByteArray opening = QJsonDocument(document).toJson(QJsonDocument::Compact);
    // A compact object ends in its closing brace; chopping it lets the devices member follow, as
    // in {"server":{…},"devices":[…]}. The object always holds server, so the comma never follows
    // a bare opening brace.
    opening.chop(1);
    out += opening + QByteArray(",\"devices\":[");
    // A comma goes before every device except the first.
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (i > 0)
            out += ',';
        out += QJsonDocument(deviceJson(devices[i])).toJson(QJsonDocument::Compact);
    }
    out += "]}";
}
