#pragma once

#include <QString>

#include <stdexcept>

// A command that cannot do its work: the dispatcher shows the text and exits with status 1.
class AdminFailure : public std::runtime_error
{
public:
    explicit AdminFailure(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};
