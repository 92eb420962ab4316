#pragma once

#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Folders for a server program of the test's own: "app" for the program and its settings, "run"
// (owner only) for its XDG_RUNTIME_DIR, so that its control socket is the test's own, and "xdg"
// for its XDG_CONFIG_DIRS, so that no autostart entry of the machine is seen.
struct ServerFolders {
    // Creates the three folders; false when one cannot be made.
    bool make()
    {
        if (!root.isValid())
            return false;
        const QDir top(root.path());
        for (const char* name : {"app", "run", "xdg"}) {
            if (!top.mkdir(QString::fromLatin1(name)))
                return false;
        }
        app = top.filePath(QStringLiteral("app"));
        run = top.filePath(QStringLiteral("run"));
        xdg = top.filePath(QStringLiteral("xdg"));
        return QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString program() const { return QDir(app).filePath(QStringLiteral("pulsar")); }
    // Copies the built server into "app".
    bool installProgram() const { return QFile::copy(TestPaths::program(QStringLiteral("pulsar")), program()); }

    QTemporaryDir root;
    QString app;
    QString run;
    QString xdg;
};
