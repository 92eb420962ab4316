#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

// Icons and type names of a file dialog taken from file names alone: neither the desktop's
// theme nor the MIME database is let read a file's contents to tell its type.
class FileNameIconProvider final : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeType typeByName(const QFileInfo& info) const;

    QMimeDatabase FMimeTypes;
};
