#include "tests/support/ProcessState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

bool processLives(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const QByteArray text = stat.readAll();
    const qsizetype state = text.lastIndexOf(')') + 2;
    return state < text.size() && text.at(state) != 'Z';
}

QList<qint64> zombieChildren()
{
    // Each thread lists the children it started, and the orphans it adopted, in its own file.
    QList<qint64> zombies;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            if (pid.trimmed().toLongLong() > 0
                && QFile::exists(QStringLiteral("/proc/%1").arg(pid.trimmed().toLongLong()))
                && !processLives(pid.trimmed().toLongLong()))
                zombies << pid.trimmed().toLongLong();
        }
    }
    return zombies;
}
