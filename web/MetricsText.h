#pragma once

#include "web/ResponseBody.h"
#include "web/ServerFigures.h"
#include "web/WebDevice.h"

#include <QByteArray>
#include <QList>

// The devices and the server's figures in the Prometheus text exposition format 0.0.4: per
// device vigilo_device_up (1 answering or late, 0 down; absent for devices that are not pinged),
// the time of its last answer and its last round trip, labelled address, name, site and role; per
// server the last pass's figures, the alert runs and the build.
QByteArray metricsText(const QList<WebDevice>& devices, const ServerFigures& server);
// The same, made into a body as it goes.
void writeMetrics(ResponseBody& body, const QList<WebDevice>& devices, const ServerFigures& server);

// The content type of that text.
inline constexpr char MetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

// The version the build info names.
QString buildVersion();
