/*
 * Keeps the settings file in memory as sections of lines, each line either a key with a value or
 * plain text, and writes it back whole. load() opens only a regular file, strips a UTF-8 byte
 * order mark and passes the decoded text to parse(). Reads and writes then find sections and keys
 * through findSection and findKey, ignoring case. A read failure is kept in FLoadError, and
 * updateFile() refuses to write while it is set.
 */
#include "settings/IniStore.h"

#include "text/TextCodec.h"
#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Digits of one base, at most what fits in 32 bits; false for anything else.
bool parseDigits(QStringView digits, int base, quint64 limit, quint64& value)
{
    // An empty run of digits, such as "$" alone or a bare sign, is refused rather than read as 0.
    if (digits.isEmpty())
        return false;
    value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        // Starting at base, digit fails the check below for any character not matched here; "A" to
        // "F" fail it too in base 10.
        int digit = base;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        if (digit >= base)
            return false;
        value = value * base + digit;
        // Checked per digit: value is at most 0xFFFFFFFF before multiplying, so value*16+15 cannot
        // overflow 64 bits.
        if (value > limit)
            return false;
    }
    return true;
}

// Decimal with an optional sign, or hexadecimal after "$" or "0x" (up to 32 bits, so "$FFFFFFFF"
// reads as -1, as files from earlier installations may hold).
bool parseInteger(const QString& text, int& result)
{
    QStringView rest = QStringView(text).trimmed();
    bool negative = false;
    if (rest.startsWith(u'+') || rest.startsWith(u'-')) {
        negative = rest.startsWith(u'-');
        rest = rest.mid(1);
    }
    quint64 value = 0;
    if (rest.startsWith(u'$') || rest.startsWith(u"0x", Qt::CaseInsensitive)) {
        if (!parseDigits(rest.mid(rest.startsWith(u'$') ? 1 : 2), 16, 0xFFFFFFFFu, value))
            return false;
        const auto bits = static_cast<quint32>(value);
        // Two's complement in 32 bits: "$FFFFFFFF" gives bits 0xFFFFFFFF and so -1, and "-$1"
        // gives 0u-1, also -1.
        result = static_cast<int>(negative ? 0u - bits : bits);
        return true;
    }
    // A negative decimal may reach 2147483648 so that "-2147483648" reads as the smallest int; a
    // positive one stops at 2147483647.
    const quint64 limit = negative ? 2147483648u : 2147483647u;
    if (!parseDigits(rest, 10, limit, value))
        return false;
    result = static_cast<int>(negative ? -static_cast<qint64>(value) : static_cast<qint64>(value));
    return true;
}

// A value with a line break would split its line and could forge other keys.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

IniStore::IniStore(const QString& fileName)
    : FFileName(fileName)
{
    load();
}

void IniStore::load()
{
    // An empty name or an absent file leaves the store empty with no load error, so updateFile()
    // may still write it.
    if (FFileName.isEmpty())
        return;
    if (!QFileInfo::exists(FFileName))
        return;
    // Opened without waiting and refused unless it is a regular file: reading a pipe or a device
    // would wait for a writer, or for ever.
    const int fd = ::open(QFile::encodeName(FFileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The reason open failed, kept so that updateFile() refuses to write over the file.
        FLoadError = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        FLoadError = QStringLiteral("it is not a regular file");
        return;
    }
    QFile file;
    // AutoCloseHandle gives fd to the QFile, so the later returns need no close; only a failed
    // open closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        FLoadError = file.errorString();
        return;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        FLoadError = file.errorString();
        return;
    }
    // The mark's three bytes are removed before decoding so they do not precede the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    parse(decodeUtf8OrWindows1252(bytes));
}

void IniStore::parse(const QString& text)
{
    Section* current = nullptr;
    QString all = text;
    all.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        // Only ";" starts a comment; comments and blank lines are dropped, so toText() cannot
        // reproduce them.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // A header needs both brackets after trimming; "[Section" without "]" falls through and is
        // stored in the current section.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A section met twice continues the first one.
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = findSection(name);
            if (!current) {
                FSections.append(Section {name, {}});
                current = &FSections.last();
            }
            continue;
        }
        if (!current)
            continue; // lines before the first section belong to none
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line without "=" is kept as text so toText() writes it back; "x=1=2" splits at the
        // first "=", giving key "x" and value "1=2".
        if (equals < 0)
            current->lines.append(Line {{}, {}, line, false});
        else
            current->lines.append(
                Line {line.left(equals).trimmed(), line.mid(equals + 1).trimmed(), {}, true});
    }
}

const IniStore::Section* IniStore::findSection(const QString& name) const
{
    for (const Section& section : FSections) {
        if (sameName(section.name, name))
            return &section;
    }
    return nullptr;
}

IniStore::Section* IniStore::findSection(const QString& name)
{
    // Reuses the const search; casting const away matches the object, which is not const in this
    // overload.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniStore::Line* IniStore::findKey(const QString& section, const QString& key) const
{
    const Section* found = findSection(section);
    if (!found)
        return nullptr;
    for (const Line& line : found->lines) {
        // The first matching line wins when a key appears twice; readString and writeString both
        // use that one.
        if (line.hasKey && sameName(line.key, key))
            return &line;
    }
    return nullptr;
}

QString IniStore::readString(const QString& section, const QString& key, const QString& def) const
{
    const Line* line = findKey(section, key);
    return line ? line->value : def;
}

int IniStore::readInteger(const QString& section, const QString& key, int def) const
{
    const Line* line = findKey(section, key);
    int value = 0;
    return line && parseInteger(line->value, value) ? value : def;
}

bool IniStore::readBool(const QString& section, const QString& key, bool def) const
{
    // "yes" or "true" are not integers and give def; "0x0" gives false.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniStore::writeString(const QString& section, const QString& key, const QString& value)
{
    Section* target = findSection(section);
    if (!target) {
        FSections.append(Section {oneLine(section), {}});
        target = &FSections.last();
    }
    for (Line& line : target->lines) {
        if (line.hasKey && sameName(line.key, key)) {
            // The stored key takes the spelling given here, so writing "username" over "UserName"
            // changes its case in the file.
            line.key = oneLine(key);
            line.value = oneLine(value);
            return;
        }
    }
    target->lines.append(Line {oneLine(key), oneLine(value), {}, true});
}

void IniStore::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniStore::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniStore::deleteKey(const QString& section, const QString& key)
{
    Section* target = findSection(section);
    if (!target)
        return;
    // Removes every line with that key, duplicates included; the section stays even when emptied.
    target->lines.removeIf([&key](const Line& line) { return line.hasKey && sameName(line.key, key); });
}

bool IniStore::valueExists(const QString& section, const QString& key) const
{
    return findKey(section, key) != nullptr;
}

bool IniStore::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

QString IniStore::toText() const
{
    QString text;
    for (const Section& section : FSections) {
        // An empty line follows each section; keyless lines are written back as read, trimmed.
        text += QLatin1Char('[') + section.name + QLatin1String("]\n");
        for (const Line& line : section.lines)
            text += (line.hasKey ? line.key + QLatin1Char('=') + line.value : line.text) + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text;
}

void IniStore::writeTo(const QString& fileName)
{
    FWriteFileName = fileName;
}

QString IniStore::writeFileName() const
{
    return FWriteFileName.isEmpty() ? FFileName : FWriteFileName;
}

void IniStore::updateFile() const
{
    const QString target = writeFileName();
    if (target.isEmpty())
        return;
    // A file that could not be read would lose every key it holds.
    if (!FLoadError.isEmpty())
        throw IniStoreError(FFileName,
            QStringLiteral("it could not be read (%1), so it is not written over").arg(FLoadError));
    try {
        // The user's own settings folder may not exist yet.
        if (!FWriteFileName.isEmpty())
            QDir().mkpath(QFileInfo(target).absolutePath());
        // A new file may come to hold credentials: owner only.
        writeFileAtomically(target, toText().toUtf8(), S_IRUSR | S_IWUSR);
    } catch (const FileWriteError& error) {
        // Names the target actually written, while a load error names the file that was read.
        throw IniStoreError(target, error.reason());
    }
}
