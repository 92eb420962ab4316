#pragma once

#include <QString>

#include <stdexcept>

// A new user's first step with an installed program: a local SQLite inventory in the user's data
// folder and the user's settings file naming it, so that the client opens on it and the server
// pings it without further setup. Shared by the client's first-run offer and vigilo-admin.
class LocalSetup
{
public:
    struct Result {
        QString settingsFile;
        QString inventoryFile;
        // False when the settings file was there already (nothing was changed) or the inventory
        // file held the tables already (it was kept as it is).
        bool settingsCreated = false;
        bool inventoryCreated = false;
    };

    // The user's settings file (InstallPaths::userSettingsFile) and the inventory beside the user's
    // data: $XDG_DATA_HOME/vigilo/vigilo.db.
    static QString settingsFile();
    static QString inventoryFile();

    // Creates the inventory and then the settings file. An existing settings file is never
    // written over: nothing is done then. Throws LocalSetupError naming what failed; a new
    // inventory file is then removed again and no settings file is left. A webListen
    // ("127.0.0.1:9100") turns the server's web view on there.
    static Result create(const QString& webListen = QString());
    // The same with the two files chosen by the caller (a client copied into a folder of its own
    // keeps both beside it).
    static Result create(
        const QString& settingsFile, const QString& inventoryFile, const QString& webListen = QString());
};

class LocalSetupError : public std::runtime_error
{
public:
    explicit LocalSetupError(const QString& message);
};
