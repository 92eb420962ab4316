/*
 * Builds INI-style text section by section and writes it byte for byte. A failed folder creation,
 * open or short write records a test failure, but write still returns the path, so the test goes
 * on.
 */
#include "tests/support/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

QByteArray SettingsFile::section(const QString& name, const QStringList& lines)
{
    QByteArray text = '[' + name.toUtf8() + "]\n";
    for (const QString& line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

QString SettingsFile::write(const QString& path, const QByteArray& text)
{
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << path.toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(file.write(text), text.size()) << path.toStdString();
    return path;
}
