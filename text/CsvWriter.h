#pragma once

#include <QString>
#include <QStringList>

// Writes comma-separated records: a field with a comma, a quotation mark or a line break is
// quoted, its quotes doubled; records end with CRLF.
namespace CsvWriter
{
QString record(const QStringList& fields);
} // namespace CsvWriter
