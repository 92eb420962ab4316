/*
 * Turns a settings value into the rotated byte layout described with ScrambleText, and back, in
 * hexadecimal or Latin-1 form. scrambleTextWith builds the header, rotates the filler and value
 * bytes by a count that cycles through 1..7, and stores the next count as the end counter.
 * ScrambleText only picks the start rotation and the filler from a generator seeded once per run.
 * UnscrambleText rotates right with the same cycle and accepts the result only when the marker and
 * the end counter match.
 */
#include "settings/Scramble.h"

#include <optional>

#include <QByteArray>
#include <QRandomGenerator>

#include "text/TextCodec.h"

namespace
{

constexpr char marker = '1';
constexpr int headerSize = 4;

quint8 rotateLeft(quint8 byte, int count)
{
    count &= 7;
    return count == 0 ? byte : static_cast<quint8>((byte << count) | (byte >> (8 - count)));
}

quint8 rotateRight(quint8 byte, int count)
{
    count &= 7;
    return count == 0 ? byte : static_cast<quint8>((byte >> count) | (byte << (8 - count)));
}

bool isBlanksOnly(const QByteArray& bytes)
{
    for (const char c : bytes) {
        // Every byte at or below 32 counts as blank, so spaces and control characters do; an empty
        // array is blanks only too.
        if (static_cast<unsigned char>(c) > 32)
            return false;
    }
    return true;
}

// One generator per run, seeded once from the system's entropy.
QRandomGenerator& generator()
{
    static QRandomGenerator random(QRandomGenerator::system()->generate());
    return random;
}

// Value of a digit in the hexadecimal form. The seven characters between "9" and "A" count as
// 65535, which the modulo-256 of the pair turns into F0 (first digit) or FF (second digit).
std::optional<int> digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u > u'9' && u < u'A')
        return 65535;
    return std::nullopt;
}

std::optional<QByteArray> bytesOfHexForm(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    // With an odd length, the last character is never read.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const auto high = digitValue(text[i]);
        const auto low = digitValue(text[i + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes.append(static_cast<char>((*high * 16 + *low) % 256));
    }
    return bytes;
}

std::optional<QByteArray> bytesOfPlainForm(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
        bytes.append(static_cast<char>(c.unicode()));
    }
    return bytes;
}

} // namespace

QString scrambleTextWith(const QString& value, bool hexForm, int startRotation, int fillerIndex)
{
    const QByteArray bytes = value.toUtf8();
    if (isBlanksOnly(bytes))
        return {};
    int r = startRotation;
    QByteArray inner;
    inner.reserve(bytes.size() + headerSize);
    inner.append(marker);
    inner.append(static_cast<char>(r));
    inner.append(' '); // the end counter, set below
    inner.append(static_cast<char>('A' + fillerIndex));
    inner.append(bytes);
    // Rotation starts at index 3, the filler, so the marker, start rotation and end counter stay
    // unrotated. Example with value "A", r0 3 and filler index 0: the filler 0x41 rotated by 3
    // gives 0x0A, the value byte 0x41 rotated by 4 gives 0x14, the end counter becomes 5, and the
    // hexadecimal form is 3103050A14.
    for (qsizetype k = headerSize - 1; k < inner.size(); ++k) {
        inner[k] = static_cast<char>(rotateLeft(static_cast<quint8>(inner[k]), r));
        r = r >= 7 ? 1 : r + 1;
    }
    inner[2] = static_cast<char>(r);
    return hexForm ? QString::fromLatin1(inner.toHex().toUpper()) : QString::fromLatin1(inner);
}

QString ScrambleText(const QString& value, bool hexForm)
{
    // The upper bound of bounded is exclusive, so r is 1..7 and the filler index is 0..24,
    // "A".."Y".
    const int r = generator().bounded(1, 8);
    const int filler = generator().bounded(0, 25);
    return scrambleTextWith(value, hexForm, r, filler);
}

QString UnscrambleText(const QString& text, bool hexForm)
{
    const std::optional<QByteArray> read = hexForm ? bytesOfHexForm(text) : bytesOfPlainForm(text);
    if (!read || read->size() < headerSize)
        return {};
    QByteArray inner = *read;
    int r = static_cast<quint8>(inner[1]);
    for (qsizetype k = headerSize - 1; k < inner.size(); ++k) {
        inner[k] = static_cast<char>(rotateRight(static_cast<quint8>(inner[k]), r % 8));
        r = (r + 1) % 256;
        if (r > 7)
            r = 1;
    }
    // After the loop, r is the count the next byte would get, and it must equal the end counter at
    // index 2, which was never rotated.
    if (inner[0] != marker || static_cast<quint8>(inner[2]) != r)
        return {};
    // The filler is dropped along with the header, so a text of exactly four bytes gives an empty
    // value.
    return decodeUtf8OrWindows1252(inner.mid(headerSize));
}
