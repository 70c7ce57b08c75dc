/*
 * Works on the folder's files directly. No index is held in memory, so usedBytes and evictToCap
 * list the folder again at each call. The modification time carries the order of use from touch to
 * evictToCap. The static functions take a path and ignore m_folder; openNoFollow guards only the
 * last part of its path, so makePrivateFolder has to check the folder first.
 */
#include "proxystore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace rira {

namespace {
    const QString kSuffix = QStringLiteral(".rproxy");
}

ProxyStore::ProxyStore(QString folder, std::int64_t capBytes)
    : m_folder(std::move(folder))
    , m_cap(capBytes)
{
}

QString ProxyStore::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("proxies"));
}

QString ProxyStore::pathFor(const SourceIdentity& source) const
{
    return QDir(m_folder).filePath(source.key() + kSuffix);
}

void ProxyStore::touch(const QString& path)
{
    // The modification time records the last use (the file's contents never change). A link is
    // touched itself, never what it leads to.
    const QByteArray native = QFile::encodeName(path);
    // The null times set both access and modification time to now; the result is ignored, so on
    // failure the file just keeps its older place in the order.
    utimensat(AT_FDCWD, native.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
}

QString ProxyStore::makePrivateFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    const QFileInfo info(folder);
    // exists() follows links, so a dangling link looks missing; isSymLink() keeps it out of this
    // branch and isOwnFolder refuses it below.
    if (!info.exists() && !info.isSymLink()) {
        // Makes the parents only; mkdir makes the last level, so that it has no wider mode than
        // 0700 from the start.
        if (!QDir().mkpath(info.absolutePath()))
            return QStringLiteral("the proxy folder %1 cannot be made").arg(folder);
        if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("the proxy folder %1 cannot be made (%2)")
                .arg(folder, qt_error_string(errno));
    }
    if (!isOwnFolder(folder))
        return QStringLiteral("the proxy folder %1 is not a folder of this user's own").arg(folder);
    struct stat st { };
    // 077 covers the group and other bits: 0755 leaves 055 and is narrowed to 0700, while 0700
    // leaves 0 and stays as it is.
    if (lstat(native.constData(), &st) == 0 && (st.st_mode & 077) != 0
        && chmod(native.constData(), 0700) != 0)
        return QStringLiteral("the proxy folder %1 cannot be made private (%2)")
            .arg(folder, qt_error_string(errno));
    return {};
}

bool ProxyStore::isOwnFolder(const QString& folder)
{
    struct stat st { };
    const QByteArray native = QFile::encodeName(folder);
    return lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

int ProxyStore::openNoFollow(const QString& path, int flags)
{
    const QByteArray native = QFile::encodeName(path);
    // Not blocking while opening: a pipe planted at the name would wait for a writer forever. Not
    // truncating before the checks: a second name of another file would be emptied.
    const int fd = open(native.constData(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat st { };
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    // Checked on the descriptor, so the answers concern the file really opened even if the name is
    // changed meanwhile. Blocking mode returns once the file is known to be regular.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writing && st.st_nlink > 1)
        || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
        || ((flags & O_TRUNC) && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

std::int64_t ProxyStore::usedBytes() const
{
    std::int64_t total = 0;
    for (const QFileInfo& f :
        QDir(m_folder).entryInfoList({ QStringLiteral("*") + kSuffix }, QDir::Files | QDir::NoSymLinks))
        total += f.size();
    return total;
}

bool ProxyStore::evictToCap(const QString& keep) const
{
    QFileInfoList files = QDir(m_folder).entryInfoList(
        { QStringLiteral("*") + kSuffix }, QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    std::int64_t total = 0;
    for (const QFileInfo& f : files)
        total += f.size();
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).absoluteFilePath();
    for (const QFileInfo& f : files) { // oldest first
        if (total <= m_cap)
            break;
        if (f.absoluteFilePath() == kept)
            continue;
        // Only a successful removal lowers the total. With a cap of 10 and sizes 4, 5, 6 from the
        // oldest, 15 falls to 11, then 6, and the newest stays.
        if (QFile::remove(f.absoluteFilePath()))
            total -= f.size();
    }
    return total <= m_cap;
}

} // namespace rira
