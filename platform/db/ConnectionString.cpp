/*
 * Parses "key=value;" text into an ordered list of entries and writes it back, with secrets hidden
 * on request. Keys are trimmed and compared without case; a key that comes again overwrites the
 * first one's value and keeps its place. Values may be quoted with ' or " (a doubled quote stands
 * for one) or hold ODBC braces with separators inside, and format() quotes only the values that
 * need it.
 */
#include "platform/db/ConnectionString.h"

namespace
{

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Reads a value that starts at text[pos] up to the ';' that ends it; pos ends on that ';' or at
// the end of the text.
QString readValue(const QString& text, qsizetype& pos)
{
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    // Given 'a''b' ; the value is a'b, and the text between the closing quote and ';' is dropped.
    if (pos < text.size() && isQuote(text.at(pos))) {
        const QChar quote = text.at(pos++);
        QString value;
        while (pos < text.size()) {
            if (text.at(pos) == quote) {
                if (pos + 1 < text.size() && text.at(pos + 1) == quote) {
                    value += quote;
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            value += text.at(pos++);
        }
        // Anything between the closing quote and the separator is not part of the value.
        while (pos < text.size() && text.at(pos) != QLatin1Char(';'))
            ++pos;
        return value;
    }
    QString value;
    // Unquoted values run to the next ';' outside braces and are trimmed: {x;y} is kept whole,
    // braces included, and "}}" stays doubled inside.
    while (pos < text.size() && text.at(pos) != QLatin1Char(';')) {
        if (text.at(pos) == QLatin1Char('{')) {
            // ODBC braces may hold separators; "}}" inside stands for one brace.
            value += text.at(pos++);
            while (pos < text.size()) {
                if (text.at(pos) == QLatin1Char('}')) {
                    if (pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char('}')) {
                        value += QLatin1String("}}");
                        pos += 2;
                        continue;
                    }
                    value += text.at(pos++);
                    break;
                }
                value += text.at(pos++);
            }
            continue;
        }
        value += text.at(pos++);
    }
    return value.trimmed();
}

bool isBraced(const QString& value)
{
    return value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}'));
}

QString quoted(const QString& value)
{
    if (isBraced(value))
        return value;
    // Quotes are needed where the value holds ';', starts with a quote, or starts or ends with a
    // space that parsing would trim.
    const bool needsQuotes = value.contains(QLatin1Char(';')) || (!value.isEmpty() && isQuote(value.front()))
        || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsQuotes)
        return value;
    // Single quotes where the value holds " but no ', double quotes otherwise, that quote doubled
    // inside: a;"b becomes 'a;"b'.
    const QChar quote = value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\''))
        ? QLatin1Char('\'')
        : QLatin1Char('"');
    QString inner = value;
    inner.replace(quote, QString(2, quote));
    return quote + inner + quote;
}

} // namespace

// A secret's value, or a nested string that holds one (as OLE DB's "Extended Properties" may),
// comes out hidden.
QString ConnectionString::redactedValue(const QString& key, const QString& value)
{
    if (isSecretKey(key))
        return QStringLiteral("***");
    // A value with '=' is parsed as a nested string; if any of its keys is a secret the whole
    // nested string comes back redacted, else the value is left as it was.
    if (!value.contains(QLatin1Char('=')))
        return value;
    const ConnectionString inner(value);
    for (const Entry& entry : inner.FEntries) {
        if (isSecretKey(entry.key))
            return inner.redacted();
    }
    return value;
}

ConnectionString::ConnectionString(const QString& text)
{
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype keyStart = pos;
        // A part with no '=' gives its key an empty value, and empty keys are dropped, so "A=1;;B"
        // gives A=1 and B empty.
        while (pos < text.size() && text.at(pos) != QLatin1Char('=') && text.at(pos) != QLatin1Char(';'))
            ++pos;
        const QString key = text.mid(keyStart, pos - keyStart).trimmed();
        QString value;
        if (pos < text.size() && text.at(pos) == QLatin1Char('=')) {
            ++pos;
            value = readValue(text, pos);
        }
        if (!key.isEmpty())
            setValue(key, value);
        if (pos < text.size()) // the ';'
            ++pos;
    }
}

int ConnectionString::indexOf(const QString& key) const
{
    // Linear search, ignoring case and the key's outer spaces; -1 when absent.
    const QString wanted = key.trimmed();
    for (int i = 0; i < FEntries.size(); ++i) {
        if (FEntries.at(i).key.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool ConnectionString::contains(const QString& key) const
{
    return indexOf(key) >= 0;
}

QString ConnectionString::value(const QString& key, const QString& def) const
{
    const int i = indexOf(key);
    return i < 0 ? def : FEntries.at(i).value;
}

QString ConnectionString::firstValue(const QStringList& keys, const QString& def) const
{
    // The first key of the list that is present wins, whatever the order of the entries.
    for (const QString& key : keys) {
        const int i = indexOf(key);
        if (i >= 0)
            return FEntries.at(i).value;
    }
    return def;
}

void ConnectionString::setValue(const QString& key, const QString& value)
{
    const int i = indexOf(key);
    if (i >= 0)
        FEntries[i].value = value;
    else
        FEntries.append({key.trimmed(), value});
}

void ConnectionString::remove(const QString& key)
{
    const int i = indexOf(key);
    if (i >= 0)
        FEntries.removeAt(i);
}

QStringList ConnectionString::keys() const
{
    QStringList result;
    for (const Entry& entry : FEntries)
        result.append(entry.key);
    return result;
}

bool ConnectionString::isSecretKey(const QString& key)
{
    // Only Password and PWD, in any case, count as secrets.
    return key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0;
}

QString ConnectionString::format(bool hideSecrets) const
{
    QStringList parts;
    for (const Entry& entry : FEntries) {
        QString value = entry.value;
        if (hideSecrets)
            value = redactedValue(entry.key, value);
        parts.append(entry.key + QLatin1Char('=') + quoted(value));
    }
    return parts.join(QLatin1Char(';'));
}

QString ConnectionString::forSqliteFile(const QString& file)
{
    ConnectionString cs;
    cs.setValue(QStringLiteral("Provider"), QStringLiteral("SQLite"));
    cs.setValue(QStringLiteral("Data Source"), file);
    return cs.toString();
}

QString ConnectionString::toString() const
{
    return format(false);
}

QString ConnectionString::redacted() const
{
    return format(true);
}
