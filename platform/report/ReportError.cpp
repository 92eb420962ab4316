/*
 * Stores the message as UTF-8 in runtime_error; message() decodes it back.
 */
#include "platform/report/ReportError.h"

ReportError::ReportError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString ReportError::message() const
{
    return QString::fromStdString(what());
}
