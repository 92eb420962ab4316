#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A settings file as a test hands it to a program: written as text, never through the programs'
// own writer, so that a fault of that writer cannot hide one of the reader.
class SettingsFile
{
public:
    // "[name]" and the lines ("Key=Value", comments, faults) under it, for write().
    static QByteArray section(const QString& name, const QStringList& lines);
    // Writes text to path (its folder made when missing) and answers path; a file that cannot be
    // written fails the test.
    static QString write(const QString& path, const QByteArray& text);
};
