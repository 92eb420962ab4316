/*
 * Renders the device list and the server's figures as Prometheus text, one metric family after
 * another, into a ResponseBody. writeMetrics writes each family's HELP and TYPE lines through
 * family, then one sample per qualifying device, building the label set again from deviceLabels
 * for each line; every label value passes through labelValue. The server's own families follow,
 * and serverRoll closes with the inventory's servers when there are any. metricsText runs the same
 * writer into an uncompressed body and returns its bytes.
 */
#include "web/MetricsText.h"

#include "inventory/DayCount.h"

#include <utility>

namespace
{

// A label value: backslash, double quote and line feed escaped, as the format requires.
QByteArray labelValue(const QString& value)
{
    QByteArray escaped;
    const QByteArray utf8 = value.toUtf8();
    escaped.reserve(utf8.size());
    // The string is walked as UTF-8 bytes; the bytes of multi-byte characters are all 0x80 or
    // above, so they never match the three escaped characters and pass through unchanged.
    for (const char c : utf8) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

QByteArray number(double value)
{
    // Up to 15 significant digits, in fixed or exponent form as 'g' chooses: a 12.5 ms round trip
    // is written as 0.0125.
    return QByteArray::number(value, 'g', 15);
}

// HELP and TYPE of one metric family.
void family(ResponseBody& out, const char* name, const char* type, const char* help)
{
    // For name x, type gauge and help h this writes "# HELP x h" and "# TYPE x gauge", each ending
    // in a line feed.
    out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

QByteArray deviceLabels(const WebDevice& device)
{
    // The set ends in a closing brace, which the unreachable family chops off so that it can
    // append a parent label.
    return "{address=\"" + labelValue(device.address) + "\",name=\"" + labelValue(device.name) + "\",site=\""
        + labelValue(device.site) + "\",role=\"" + labelValue(device.role) + "\"}";
}

QByteArray serverLabels(const PingServers::Server& server)
{
    // All of a server's sites share one label, joined by commas: sites A and B give sites="A,B".
    return "{server=\"" + labelValue(server.key) + "\",host=\"" + labelValue(server.host) + "\",sites=\""
        + labelValue(server.sites.join(u',')) + "\"}";
}

// Every server of the inventory as its table lists them, judged now.
void serverRoll(ResponseBody& out, const ServerRoll& roll)
{
    // An empty roll writes not even the families' headers.
    if (roll.isEmpty())
        return;
    // One instant for every server's state and for alertsDiffer, so the samples of one answer
    // agree.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    family(out, "pulsar_servers", "gauge", "Servers that ping this inventory, silent ones included");
    out += "pulsar_servers " + QByteArray::number(roll.servers().size()) + '\n';
    family(out, "pulsar_server_up", "gauge",
        "1 while the server ends its passes, 0 when it has gone silent or its operator stopped it");
    // Only the state "pinging" counts as up; any other state reads 0.
    for (const PingServers::Server& server : roll.servers())
        out += "pulsar_server_up" + serverLabels(server) + (roll.stateOf(server, now) == u"pinging" ? " 1\n" : " 0\n");
    family(out, "pulsar_server_last_pass_timestamp_seconds", "gauge",
        "When the server's last pass ended, in seconds since 1970");
    for (const PingServers::Server& server : roll.servers()) {
        // A server that has not yet ended a pass gets no sample at all, rather than a zero
        // timestamp.
        if (server.pass.ended.isValid())
            out += "pulsar_server_last_pass_timestamp_seconds" + serverLabels(server) + ' '
                + QByteArray::number(server.pass.ended.toSecsSinceEpoch()) + '\n';
    }
    family(out, "pulsar_servers_alerts_differ", "gauge",
        "1 when servers that ping now run by different [Alerts] settings");
    out += QByteArray("pulsar_servers_alerts_differ ") + (roll.alertsDiffer(now) ? "1\n" : "0\n");
}

} // namespace

QString buildVersion()
{
    return QStringLiteral(VIGILO_VERSION);
}

QByteArray metricsText(const QList<WebDevice>& devices, const ServerFigures& server)
{
    ResponseBody body;
    writeMetrics(body, devices, server);
    return body.finish();
}

void writeMetrics(ResponseBody& out, const QList<WebDevice>& devices, const ServerFigures& server)
{
    // A device's labels are made again for each family rather than kept for all devices: the
    // answer for a large inventory stays small while it is made.
    family(out, "vigilo_device_up", "gauge",
        "1 when the device answers or is only late, 0 when it is down (red in the client)");
    for (const WebDevice& device : devices) {
        // Unmonitored devices are left out here, as they are in the last-answer and round-trip
        // families.
        if (device.monitored())
            out += "vigilo_device_up" + deviceLabels(device) + (device.down() ? " 0\n" : " 1\n");
    }
    family(out, "vigilo_device_last_answer_timestamp_seconds", "gauge",
        "Time of the device's last answer, in seconds since 1970");
    for (const WebDevice& device : devices) {
        // A lastPing of 0 means no answer yet, and such a device is left out rather than written
        // with a time.
        if (device.monitored() && device.lastPing != 0)
            out += "vigilo_device_last_answer_timestamp_seconds" + deviceLabels(device) + ' '
                + QByteArray::number(fromDayCount(device.lastPing).toSecsSinceEpoch()) + '\n';
    }
    // Only where a device is unreachable, so that an inventory without parents reads as before.
    bool unreachable = false;
    for (const WebDevice& device : devices) {
        if (device.behind.isEmpty())
            continue;
        // std::exchange returns the flag's old value, so the headers are written only before the
        // first device with a parent; with none, the family is absent.
        if (!std::exchange(unreachable, true))
            family(out, "vigilo_device_unreachable", "gauge",
                "1 when the device does not answer behind its parent, which is down: not down itself");
        QByteArray labels = deviceLabels(device);
        // Without its closing brace the set can take one more label: {…,role="r"} becomes
        // {…,role="r",parent="p"}.
        labels.chop(1);
        out += "vigilo_device_unreachable" + labels + ",parent=\"" + labelValue(device.behind) + "\"} 1\n";
    }
    family(out, "vigilo_device_round_trip_seconds", "gauge", "Round-trip time of the device's last answer");
    for (const WebDevice& device : devices) {
        // Milliseconds to seconds: 250 ms is written as 0.25.
        if (device.monitored() && device.roundTripMs)
            out += "vigilo_device_round_trip_seconds" + deviceLabels(device) + ' '
                + number(*device.roundTripMs / 1000.0) + '\n';
    }

    // The pass families exist only once a pass has ended; the alert-run counter and the build info
    // are always written.
    if (server.passed()) {
        family(out, "pulsar_pass_duration_seconds", "gauge", "How long the server's last ping pass took");
        out += "pulsar_pass_duration_seconds " + number(server.pass.seconds) + '\n';
        family(out, "pulsar_pass_devices", "gauge", "Devices pinged in the server's last pass");
        out += "pulsar_pass_devices " + QByteArray::number(server.pass.devices) + '\n';
        family(out, "pulsar_pass_failures", "gauge",
            "Devices of the last pass that could not be tried (name not resolved, request not sent)");
        out += "pulsar_pass_failures " + QByteArray::number(server.pass.failures) + '\n';
    }
    family(out, "pulsar_alert_runs_total", "counter", "Alert command runs started since the server started");
    out += "pulsar_alert_runs_total " + QByteArray::number(server.alertRuns) + '\n';
    family(out, "pulsar_build_info", "gauge", "The server's version");
    out += "pulsar_build_info{version=\"" + labelValue(buildVersion()) + "\"} 1\n";
    serverRoll(out, server.roll);
}
