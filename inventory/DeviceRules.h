#pragma once

#include <QString>
#include <QStringList>

struct DeviceFields;

// What the edit dialog lets into a device's fields, for values that come from elsewhere (a file
// of devices): address and name not empty; none of ForbiddenChars in the fields whose keys the
// dialog filters (address, name, site, role); no control character, which its one-line fields
// cannot hold; no text longer than its column; an interval that is a whole number of 0 or more;
// AcceptSlow 0 or 1. A blank interval or flag is 0, the columns' default. An address is taken as
// HostAddress reads it.
namespace DeviceRules
{

// The columns of a device's own values, in the order a device file lists them.
const QStringList& columns();
// The server's ping times, which a device file carries after columns() and an import leaves alone.
const QStringList& pingColumns();
// The name in columns() that matches name without regard to case; "" when none does.
QString columnNamed(const QString& name);
// Puts text into the field of column (a name of columns()); answers what is wrong with it, "" when
// it was taken.
QString take(DeviceFields& fields, const QString& column, const QString& text);
// Takes an address wherever one comes in: without the white space around it, in the form
// HostAddress gives it, refused when HostAddress refuses it.
QString takeAddress(DeviceFields& fields, const QString& text);

} // namespace DeviceRules
