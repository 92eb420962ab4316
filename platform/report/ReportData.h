#pragma once

#include <QString>

// The rows a report prints: one detail band per row, its texts read by field name.
class ReportData
{
public:
    virtual ~ReportData() = default;
    virtual int rowCount() const = 0;
    // The text of a field in row (0-based); "" for a null value or a field the data has not.
    virtual QString text(int row, const QString& field) const = 0;
};
