#pragma once

#include <QString>

// A count with its noun in the count's form, "1 device" and "2 devices", for every message that
// counts something. plural defaults to the singular with "s".
QString counted(qint64 count, const QString& singular, const QString& plural = QString());
