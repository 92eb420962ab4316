#pragma once

#include <QByteArray>
#include <QString>

// Writes an executable shell script with body at path (its "#!/bin/sh" line is added) and
// answers path, for tests that run commands of their own.
QString writeShellScript(const QString& path, const QByteArray& body);
