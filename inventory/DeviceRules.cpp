/*
 * Checks and stores single values of a device the way the edit dialog would, for values that come
 * from elsewhere. take sends IPAddress to takeAddress and the other texts to the rule table. It
 * reads PingInterval and AcceptSlow as whole numbers and answers a message, or "" when it stored
 * the value. On a problem the field is left unchanged.
 */
#include "inventory/DeviceRules.h"

#include "inventory/DeviceFields.h"
#include "inventory/ForbiddenChars.h"
#include "inventory/Inventory.h"
#include "platform/icmp/HostAddress.h"

#include <algorithm>
#include <limits>

namespace
{

struct TextRule {
    QString column;
    QString DeviceFields::*field;
    int width;
    bool required;
    // The dialog's key filter refuses ForbiddenChars in this field.
    bool filtered;
};

// IPAddress must stay first: textProblem and takeAddress both find the address rule as
// constFirst().
const QList<TextRule>& textRules()
{
    static const QList<TextRule> rules {
        {QStringLiteral("IPAddress"), &DeviceFields::address, Inventory::IPAddressWidth, true, true},
        {QStringLiteral("DeviceName"), &DeviceFields::deviceName, Inventory::DeviceNameWidth, true, true},
        {QStringLiteral("SiteName"), &DeviceFields::siteName, Inventory::SiteNameWidth, false, true},
        {QStringLiteral("Role"), &DeviceFields::role, Inventory::RoleWidth, false, true},
        {QStringLiteral("ServiceProgram"), &DeviceFields::serviceProgram, Inventory::ServiceProgramWidth,
            false, false},
        {QStringLiteral("Parametres"), &DeviceFields::parametres, Inventory::ParametresWidth, false, false},
    };
    return rules;
}

// Checks run in order: empty, then length in QString units, then each character. The first failure
// is the only one reported, so an empty required field never reaches the length check.
QString textProblem(const TextRule& rule, const QString& text)
{
    if (rule.required && text.isEmpty())
        return QStringLiteral("is empty; every device needs one");
    if (text.size() > rule.width)
        return QStringLiteral("has %1 characters; the inventory holds at most %2")
            .arg(text.size())
            .arg(rule.width);
    // The address rule is told apart by identity, which works only for rules taken from
    // textRules() itself.
    const bool address = &rule == &textRules().constFirst();
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("holds a line break or another control character");
        // Addresses use a position-aware check that is given the whole text and the index. The
        // other filtered fields test each character alone.
        if (rule.filtered && (address ? isForbiddenInAddress(text, at) : isForbiddenChar(c)))
            return QStringLiteral(
                "holds the character %1, which the inventory does not take here (none of %2)")
                .arg(c, ForbiddenChars());
    }
    return {};
}

enum class Whole { Read, TooLarge, NotWhole };

// A whole number from 0 up to max; blank is 0. Digits beyond max are told apart, so that the
// message can give the largest value rather than call the number no number.
Whole readWhole(const QString& text, int max, int& value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        value = 0;
        return Whole::Read;
    }
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    if (ok && number >= 0 && number <= max) {
        value = static_cast<int>(number);
        return Whole::Read;
    }
    const QString digits = trimmed.startsWith(QLatin1Char('+')) ? trimmed.mid(1) : trimmed;
    const bool allDigits = !digits.isEmpty()
        && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return allDigits ? Whole::TooLarge : Whole::NotWhole;
}

} // namespace

namespace DeviceRules
{

const QStringList& columns()
{
    static const QStringList columns {QStringLiteral("IPAddress"), QStringLiteral("DeviceName"),
        QStringLiteral("SiteName"), QStringLiteral("Role"), QStringLiteral("ServiceProgram"),
        QStringLiteral("Parametres"), QStringLiteral("PingInterval"), QStringLiteral("AcceptSlow")};
    return columns;
}

const QStringList& pingColumns()
{
    static const QStringList columns {
        QStringLiteral("LastPing"), QStringLiteral("PingedAt"), QStringLiteral("NextPing")};
    return columns;
}

// The name is trimmed and compared case-insensitively: " ipaddress " gives "IPAddress". Ping
// columns are not in columns(), so they give "".
QString columnNamed(const QString& name)
{
    for (const QString& column : columns())
        if (column.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return column;
    return {};
}

// Checks the parsed text, so white space around the address does not count against the width.
// Length and character problems are reported before HostAddress's own refusal.
QString takeAddress(DeviceFields& fields, const QString& text)
{
    const HostAddress address = HostAddress::parse(text);
    const QString problem = textProblem(textRules().constFirst(), address.text());
    if (!problem.isEmpty())
        return problem;
    if (address.refused())
        return QStringLiteral("is \"%1\"; %2").arg(address.text(), address.problem());
    fields.address = address.text();
    return {};
}

// IPAddress is sent on before the rule loop, so its text rule there serves only takeAddress.
QString take(DeviceFields& fields, const QString& column, const QString& text)
{
    if (column == QLatin1String("IPAddress"))
        return takeAddress(fields, text);
    for (const TextRule& rule : textRules()) {
        if (rule.column != column)
            continue;
        const QString problem = textProblem(rule, text);
        if (problem.isEmpty())
            fields.*rule.field = text;
        return problem;
    }
    int value = 0;
    if (column == QLatin1String("PingInterval")) {
        constexpr int Largest = std::numeric_limits<int>::max();
        switch (readWhole(text, Largest, value)) {
        case Whole::Read:
            break;
        case Whole::TooLarge:
            return QStringLiteral("is \"%1\", which is too large; the interval is at most %2 seconds")
                .arg(text)
                .arg(Largest);
        case Whole::NotWhole:
            return QStringLiteral("is \"%1\"; the interval is a whole number of seconds, 0 or more")
                .arg(text);
        }
        fields.pingInterval = value;
        return {};
    }
    if (column == QLatin1String("AcceptSlow")) {
        // Any value other than 0, 1 or blank, including a large one such as "7", gets the same
        // message.
        if (readWhole(text, 1, value) != Whole::Read)
            return QStringLiteral("is \"%1\"; it is 0 or 1").arg(text);
        fields.acceptSlow = value == 1;
        return {};
    }
    return QStringLiteral("is no column of a device");
}

} // namespace DeviceRules
