#include "framework/app/FileDialog.h"

#include "framework/app/FileNameIconProvider.h"

#include <QFileDialog>

namespace
{

QString askFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
    QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, caption, start, filter);
    FileDialog::prepare(dialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void FileDialog::prepare(QFileDialog& dialog)
{
    // The desktop's dialogs run in this process and look into files to tell their type.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A folder's custom icon is read from a file inside it.
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    // One provider for every dialog, kept to the end: a dialog does not own its provider, and its
    // model may still ask it from a worker thread while the dialog goes.
    static auto* const icons = new FileNameIconProvider;
    dialog.setIconProvider(icons);
}

QString FileDialog::openFileName(
    QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    return askFile(parent, caption, start, filter, QFileDialog::AcceptOpen);
}

QString FileDialog::saveFileName(
    QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    return askFile(parent, caption, start, filter, QFileDialog::AcceptSave);
}
