#include "log/durablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace rira {

namespace {

    FileWriteResult failed(const QString& reason) { return { false, reason }; }

    QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

FileWriteResult SyncFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(systemError(errno));
    int result = 0;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; what they do not support cannot be made safer here.
    if (result != 0 && error != EINVAL && error != ENOTSUP)
        return failed(systemError(error));
    return { true, {} };
}

FileWriteResult WriteFileDurably(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(file.errorString());
    // Unbuffered, and written until every byte is in: with a buffer QSaveFile renames the file over
    // the target even when its last flush wrote only part of it (a full disk). A write that takes
    // part of the bytes is followed by one that says why it takes no more.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return failed(reason);
        }
        done += n;
    }
    // QSaveFile syncs before renaming but ignores a failed sync; a full disk often shows only here.
    if (::fsync(file.handle()) != 0) {
        const QString reason = systemError(errno);
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return SyncFolder(QFileInfo(path).absolutePath());
}

FileWriteResult RemoveFileDurably(const QString& path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        return failed(file.errorString());
    return SyncFolder(QFileInfo(path).absolutePath());
}

} // namespace rira
