#include "server/JournalStream.h"

#include <QByteArray>
#include <QList>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool checkStandardError()
{
    const QList<QByteArray> parts = qgetenv("JOURNAL_STREAM").split(':');
    if (parts.size() != 2)
        return false;
    bool deviceRead = false;
    bool inodeRead = false;
    const qulonglong device = parts.at(0).toULongLong(&deviceRead);
    const qulonglong inode = parts.at(1).toULongLong(&inodeRead);
    struct stat stream {
    };
    // The variable is inherited: a child whose standard error went elsewhere (a shell's
    // redirection, a log file) must still stamp its lines.
    return deviceRead && inodeRead && ::fstat(STDERR_FILENO, &stream) == 0 && stream.st_dev == device
        && stream.st_ino == inode;
}

} // namespace

bool standardErrorIsJournal()
{
    // Standard error stays the same stream for the whole run.
    static const bool journal = checkStandardError();
    return journal;
}
