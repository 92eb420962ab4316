#include "inventory/IpAddress.h"

#include "platform/icmp/HostAddress.h"
#include "tests/support/QStringPrinters.h"

#include <gtest/gtest.h>

namespace
{

TEST(IpAddressTest, ConvertsDottedAddressesAndAnswersZeroForAnythingElse)
{
    struct Case {
        const char* text;
        quint32 value;
    };
    const Case cases[] = {
        {"10.0.0.1", 167772161u},
        {"192.168.1.10", 3232235786u},
        {"255.255.255.255", 4294967295u},
        // A name lookup reads leading zeros as octal: no address of its own.
        {"01.02.03.04", 0u},
        {" 10.0.0.1 ", 167772161u}, // blanks around the address are left out
        // No IPv4 address, so a host name: its value is not made of its numeric parts.
        {"1.2.3.x", 0u},
        {"1.2.3.", 0u},
        {"1..3.4", 0u},
        {"0.0.0.0", 0u},
        {"1.2.3", 0u},
        {"1.2.3.4.5", 0u},
        {"256.1.1.1", 0u},
        {"1.2.3.-1", 0u},
        {"1.2.3.99999999999", 0u}, // too large for any part, not read as 0
        {"a.b.c.d", 0u},
        {"", 0u},
        {"host.example.org", 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IPAddressToValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

// What a text means to every program: its kind, the form stored and shown, its IPValue, and for
// a refused text a word of why. Nothing a name lookup would read as a number in another form
// (octal, hexadecimal, fewer parts, a number alone) is taken for an address or a host name.
TEST(IpAddressTest, OneReadingOfAddressTexts)
{
    using Kind = HostAddress::Kind;
    struct Case {
        const char16_t* text;
        Kind kind;
        const char16_t* stored; // the form stored; for a refused text a word of its reason
        quint32 value;
    };
    const Case cases[] = {
        {u"10.0.0.1", Kind::IPv4, u"10.0.0.1", 167772161u},
        {u"0.0.0.0", Kind::IPv4, u"0.0.0.0", 0u},
        {u"\u00A010.0.0.1\u3000", Kind::IPv4, u"10.0.0.1", 167772161u},
        {u"\uFEFF10.0.0.1\u200B\r\n", Kind::IPv4, u"10.0.0.1", 167772161u},
        {u"010.0.0.1", Kind::Refused, u"octal", 0u},
        {u"10.0.0.01", Kind::Refused, u"octal", 0u},
        {u"0x0a.0.0.1", Kind::Refused, u"hexadecimal", 0u},
        {u"0X0A000001", Kind::Refused, u"hexadecimal", 0u},
        {u"167772161", Kind::Refused, u"10.1 as 10.0.0.1", 0u},
        {u"10.1", Kind::Refused, u"10.1 as 10.0.0.1", 0u},
        {u"10.0.0.1.", Kind::Refused, u"10.1 as 10.0.0.1", 0u},
        {u"1.2.3.4.5", Kind::Refused, u"10.1 as 10.0.0.1", 0u},
        {u"999.999.999.999", Kind::Refused, u"from 0 to 255", 0u},
        {u"10.0.0.1 backup", Kind::Refused, u"the address alone", 0u},
        {u"::ffff:8.8.8.8", Kind::Refused, u"write it as 8.8.8.8", 0u},
        {u"10.0.0.1:80", Kind::Refused, u"no IPv6 address", 0u},
        {u"\u00A0 ", Kind::Refused, u"no address given", 0u},
        {u"2001:DB8:0:0::1", Kind::IPv6, u"2001:db8::1", 0u},
        {u"2001:0db8:0000:0000:0000:0000:0000:0001", Kind::IPv6, u"2001:db8::1", 0u},
        {u"2001:db8:0:1:0:0:0:1", Kind::IPv6, u"2001:db8:0:1::1", 0u},
        {u"64:FF9B::192.0.2.1", Kind::IPv6, u"64:ff9b::c000:201", 0u},
        {u"FE80::0:1%eth0", Kind::IPv6, u"fe80::1%eth0", 0u},
        {u"fe80::1%3", Kind::IPv6, u"fe80::1%3", 0u},
        {u"fe80::1", Kind::Refused, u"as fe80::1%eth0", 0u},
        {u"2001:db8::1%eth0", Kind::Refused, u"only a link-local address", 0u},
        {u"fe80::1%", Kind::Refused, u"no interface name", 0u},
        {u"fe80::1%eth/0", Kind::Refused, u"no interface name", 0u},
        {u"fe80::1%an-interface-name-too-long", Kind::Refused, u"no interface name", 0u},
        {u"2001:db8::1::2", Kind::Refused, u"no IPv6 address", 0u},
        {u"1:2:3:4:5:6:7:8:9", Kind::Refused, u"no IPv6 address", 0u},
        {u"2001:db8::g", Kind::Refused, u"no IPv6 address", 0u},
        {u"printer1", Kind::HostName, u"printer1", 0u},
        {u" Host.Example.org ", Kind::HostName, u"Host.Example.org", 0u},
        {u"1.2.3.x", Kind::HostName, u"1.2.3.x", 0u},
        {u"no such device", Kind::HostName, u"no such device", 0u},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const HostAddress address = HostAddress::parse(text);
        EXPECT_EQ(address.kind(), c.kind);
        if (c.kind == Kind::Refused)
            EXPECT_TRUE(address.problem().contains(QString::fromUtf16(c.stored)))
                << address.problem().toStdString();
        else
            EXPECT_EQ(address.text(), QString::fromUtf16(c.stored));
        EXPECT_EQ(address.problem().isEmpty(), c.kind != Kind::Refused);
        EXPECT_EQ(IPAddressToValue(text), c.value);
    }
}

} // namespace
