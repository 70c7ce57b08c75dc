#include "recentfiles.h"

#include <QDir>

namespace rira {

namespace {
    // "a/./b.MPG" and "a/b.MPG" name the same file; case matters, as it does on the file system.
    QString sameFileKey(const QString& path)
    {
        return QDir::cleanPath(QDir::fromNativeSeparators(path));
    }
} // namespace

QStringList withRecentFile(const QStringList& list, const QString& path, int kept)
{
    QStringList out = withoutRecentFile(list, path);
    out.prepend(path);
    while (out.size() > kept)
        out.removeLast();
    return out;
}

QStringList withoutRecentFile(const QStringList& list, const QString& path)
{
    const QString key = sameFileKey(path);
    QStringList out;
    for (const QString& entry : list) {
        if (!entry.isEmpty() && sameFileKey(entry) != key)
            out.append(entry);
    }
    return out;
}

} // namespace rira
