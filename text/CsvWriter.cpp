/*
 * Quotes a field only when it holds a comma, a quotation mark, a CR or an LF, and doubles its
 * quotation marks; the fields are then joined with commas.
 */
#include "text/CsvWriter.h"

namespace
{

QString field(const QString& text)
{
    const bool quoted
        = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (!quoted)
        return text;
    QString doubled = text;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

} // namespace

namespace CsvWriter
{

QString record(const QStringList& fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString& text : fields)
        written.append(field(text));
    // An empty list, or a single empty field, gives a bare CRLF, which CsvReader skips as a blank
    // line.
    return written.join(u',') + QStringLiteral("\r\n");
}

} // namespace CsvWriter
