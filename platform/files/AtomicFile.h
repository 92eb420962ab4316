#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <sys/types.h>

// Why a file could not be replaced; callers put it into their own message, with the file's role.
class FileWriteError : public std::runtime_error
{
public:
    explicit FileWriteError(const QString& reason);
    QString reason() const { return FReason; }

private:
    QString FReason;
};

// Writes all of content to an open file descriptor (standard output, say); throws FileWriteError
// with the system's reason (a full disk, a closed pipe).
void writeAll(int handle, const QByteArray& content);

// Replaces a file's whole content. The new content goes to a private temporary file beside the
// old one, is synced, and replaces it in one rename: a crash or a full disk leaves the old file
// or the new one, never half of either. The new file keeps the old one's owner, group and
// permission bits (a program of another user may have to read it, and an administrator's choice
// of access must survive); a file created new gets newFileMode. A symbolic link is written
// through, so the link stays. A file that this user may not write is refused, as is a
// replacement that could not keep the owner. Throws FileWriteError; the old file is then as it was.
void writeFileAtomically(const QString& fileName, const QByteArray& content, mode_t newFileMode);
