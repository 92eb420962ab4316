/*
 * Prepends the sh line to the body, writes the file, then adds the owner's execute bit to its
 * existing permissions; a failed open fails the test.
 */
#include "tests/support/ShellScript.h"

#include <QFile>

#include <gtest/gtest.h>

QString writeShellScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}
