#pragma once

#include "web/ResponseBody.h"
#include "web/ServerFigures.h"
#include "web/WebDevice.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The status page: one self-contained HTML document (inline style and a few lines of script,
// nothing from another host), readable on a phone. The "Alert" list first, then the devices by
// role, the last answer in the client's yellow and red with a legend, a filter box (filled with
// filter), and a reload every 15 seconds that keeps the scroll position and the filter. Every
// text from the inventory or the server is escaped.
QByteArray statusPage(
    const QList<WebDevice>& devices, const ServerFigures& server, const QString& host, const QString& filter);
void writeStatusPage(ResponseBody& body, const QList<WebDevice>& devices, const ServerFigures& server,
    const QString& host, const QString& filter);

// The page shown instead when the devices cannot be read, with the reason.
QByteArray unavailablePage(const QString& reason, const ServerFigures& server, const QString& host);

// The same as the page, for scripts: {"server": {...}, "devices": [...]}.
QByteArray devicesJson(const QList<WebDevice>& devices, const ServerFigures& server, const QString& host);
void writeDevicesJson(
    ResponseBody& body, const QList<WebDevice>& devices, const ServerFigures& server, const QString& host);
