#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The fields of a device as the edit dialog and the device import save them.
struct DeviceFields {
    QString address;
    QString deviceName;
    QString siteName;
    QString role;
    QString serviceProgram;
    QString parametres;
    int pingInterval = 0;
    bool acceptSlow = false;

    // The AssetList columns every save writes from the fields, IPValue among them. The creation
    // and modification stamps are the saver's.
    static const QStringList& columns();
    // A column's value as it is stored: IPValue of the address (0 for no IPv4 address), NULL
    // for a blank optional text, any other text as typed, AcceptSlow as 0 or 1.
    QVariant stored(const QString& column) const;
};
