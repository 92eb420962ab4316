#pragma once

#include <QString>

#include <stdexcept>

// A report that could not be written or printed; the message says what and where.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString& message);

    QString message() const;
};
