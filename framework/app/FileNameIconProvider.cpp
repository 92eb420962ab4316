/*
 * Gives file icons and type names from the file name's extension only, asking the MIME database by
 * extension and the icon theme by name; folders go to the base class.
 */
#include "framework/app/FileNameIconProvider.h"

#include <QFileInfo>

QMimeType FileNameIconProvider::typeByName(const QFileInfo& info) const
{
    return FMimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon FileNameIconProvider::icon(const QFileInfo& info) const
{
    // Folders and drives: the base class reads no file for them.
    if (info.isDir())
        return QFileIconProvider::icon(info);
    const QMimeType mimeType = typeByName(info);
    // Falls back from the type's icon to its generic icon, then to the plain file icon.
    return QIcon::fromTheme(mimeType.iconName(), QIcon::fromTheme(mimeType.genericIconName(), icon(File)));
}

QString FileNameIconProvider::type(const QFileInfo& info) const
{
    if (info.isDir())
        return QFileIconProvider::type(info);
    const QMimeType mimeType = typeByName(info);
    return mimeType.comment().isEmpty() ? mimeType.name() : mimeType.comment();
}
