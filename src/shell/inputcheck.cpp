/*
 * Asks the system what kind of thing a path names, without opening it, and words a reason for
 * whatever is not a regular file.
 */
#include "inputcheck.h"

#include <QFile>

#include <sys/stat.h>

namespace rira {

QString notARegularFile(const QString& path)
{
    struct stat st {};
    // stat follows links, so a link to a folder is judged as a folder.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("it is a named pipe, not a regular file");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("it is a socket, not a regular file");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("it is a device, not a regular file");
    return QStringLiteral("it is not a regular file");
}

} // namespace rira
