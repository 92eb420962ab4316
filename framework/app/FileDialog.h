#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// Every file dialog of the client. It is Qt's own dialog, never the desktop's, and it shows files
// by their names only: opening a file to guess its type or icon and closing it again would drop
// the locks SQLite holds on the open inventory (POSIX locks belong to the process and go with
// any descriptor of the file that is closed), and another program could then delete the
// inventory's journal under the client.
class FileDialog final
{
public:
    FileDialog() = delete;

    // Makes a dialog built by the caller safe in the sense above.
    static void prepare(QFileDialog& dialog);

    // An existing file, or "" when cancelled.
    static QString openFileName(
        QWidget* parent, const QString& caption, const QString& start, const QString& filter);
    // A file to write (an existing one after the overwrite question), or "" when cancelled.
    static QString saveFileName(
        QWidget* parent, const QString& caption, const QString& start, const QString& filter);
};
