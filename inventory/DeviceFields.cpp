/*
 * Maps the fields of a device to the values stored in AssetList. stored picks a case by the
 * column's position in columns(), so the list's order and the switch must stay in step.
 */
#include "inventory/DeviceFields.h"

#include "inventory/IpAddress.h"

namespace
{

QVariant optionalText(const QString& text)
{
    // A blank or whitespace-only text becomes a null QString variant, which stores NULL.
    if (text.trimmed().isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    return text;
}

} // namespace

const QStringList& DeviceFields::columns()
{
    static const QStringList columns {QStringLiteral("IPAddress"), QStringLiteral("IPValue"),
        QStringLiteral("DeviceName"), QStringLiteral("SiteName"), QStringLiteral("Role"),
        QStringLiteral("ServiceProgram"), QStringLiteral("Parametres"), QStringLiteral("PingInterval"),
        QStringLiteral("AcceptSlow")};
    return columns;
}

QVariant DeviceFields::stored(const QString& column) const
{
    // A name not in columns() gives -1 and so an invalid QVariant.
    switch (columns().indexOf(column)) {
    case 0:
        return address;
    case 1:
        // IPValue is derived from the address and stored as a double.
        return static_cast<double>(IPAddressToValue(address));
    case 2:
        return deviceName;
    case 3:
        return optionalText(siteName);
    case 4:
        return optionalText(role);
    case 5:
        return optionalText(serviceProgram);
    case 6:
        return optionalText(parametres);
    case 7:
        return pingInterval;
    case 8:
        return acceptSlow ? 1 : 0;
    default:
        return {};
    }
}
