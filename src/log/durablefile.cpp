#include "log/durablefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace rira {

namespace {

    FileWriteResult failed(const QString& reason)
    {
        return { false, reason };
    }

    QString systemError(int error)
    {
        return QString::fromLocal8Bit(std::strerror(error));
    }

    QString native(const QString& path)
    {
        return QDir::toNativeSeparators(path);
    }

    // The lock a viewer holds beside a file it owns: hidden, so that it does not crowd the folder.
    QString lockPathOf(const QString& key)
    {
        const QFileInfo file(key);
        return file.dir().filePath(QLatin1Char('.') + file.fileName() + QStringLiteral(".lock"));
    }

    std::shared_ptr<QLockFile> newLock(const QString& key)
    {
        auto lock = std::make_shared<QLockFile>(lockPathOf(key));
        // Held for as long as the viewer runs: stale only when its process is gone, never by age.
        lock->setStaleLockTime(0);
        return lock;
    }

    QString holderOf(const QLockFile& lock)
    {
        qint64 pid = 0;
        QString host;
        QString application;
        if (!lock.getLockInfo(&pid, &host, &application))
            return QStringLiteral("another viewer");
        return QStringLiteral("another viewer (process %1 on %2)").arg(pid).arg(host);
    }

} // namespace

QString OwnedPathKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

FileIdentity IdentityOfBytes(const QByteArray& bytes, const QDateTime& modified)
{
    return { bytes.size(), modified, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() };
}

std::optional<FileIdentity> IdentifyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    FileIdentity identity;
    identity.size = file.size();
    identity.modified = QFileInfo(file).lastModified();
    identity.sha256 = hash.result().toHex();
    return identity;
}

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

FileWriteResult AppendFileDurably(const QString& path, qint64 size, const QByteArray& tail)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return failed(systemError(errno));
    // What went wrong, with the file cut back to the `size` bytes it had: never left half appended.
    const auto undo = [&](int error) {
        while (::ftruncate(fd, size) != 0 && errno == EINTR) { }
        ::fdatasync(fd);
        ::close(fd);
        return failed(systemError(error));
    };
    for (qsizetype done = 0; done < tail.size();) {
        const ssize_t n = ::write(fd, tail.constData() + done, static_cast<std::size_t>(tail.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return undo(n < 0 ? errno : ENOSPC);
        done += n;
    }
    int result = 0;
    do
        result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return undo(errno);
    if (::close(fd) != 0)
        return failed(systemError(errno));
    return { true, {} };
}

FileWriteResult RemoveFileDurably(const QString& path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        return failed(file.errorString());
    return SyncFolder(QFileInfo(path).absolutePath());
}

OwnedFiles::OwnedFiles(bool lockFiles)
    : m_lockFiles(lockFiles)
{
}

OwnedFiles::~OwnedFiles() = default;

OwnedFiles::Standing OwnedFiles::standing(const QString& path) const
{
    const QString key = OwnedPathKey(path);
    const QFileInfo file(key);
    // A file of ours that someone removed holds nothing to lose: it is written anew. A folder in its
    // place cannot be written over at all: the write itself fails and says so.
    if ((!file.exists() && !file.isSymLink()) || file.isDir())
        return Standing::Absent;
    const auto recorded = m_files.constFind(key);
    if (recorded == m_files.constEnd())
        return Standing::NotOurs;
    if (file.size() != recorded->size)
        return Standing::ChangedSince;
    const auto written = m_written.constFind(key);
    if (written != m_written.constEnd()) {
        QFile now(key);
        if (!now.open(QIODevice::ReadOnly))
            return Standing::ChangedSince;
        constexpr qint64 kBlock = 1 << 16;
        QByteArray block(kBlock, Qt::Uninitialized);
        qint64 at = 0;
        for (;;) {
            const qint64 n = now.read(block.data(), kBlock);
            if (n < 0 || at + n > written->size())
                return Standing::ChangedSince;
            if (n == 0)
                break;
            if (std::memcmp(block.constData(), written->constData() + at, static_cast<std::size_t>(n)) != 0)
                return Standing::ChangedSince;
            at += n;
        }
        return at == written->size() ? Standing::Ours : Standing::ChangedSince;
    }
    const std::optional<FileIdentity> now = IdentifyFile(key);
    return now && now->sameContent(*recorded) ? Standing::Ours : Standing::ChangedSince;
}

bool OwnedFiles::heldElsewhere(const QString& path, QString* holder)
{
    const auto lock = newLock(OwnedPathKey(path));
    if (lock->tryLock(0)) {
        lock->unlock();
        return false;
    }
    if (lock->error() != QLockFile::LockFailedError)
        return false; // no lock can be made there (a read-only folder): nobody holds one either
    if (holder)
        *holder = holderOf(*lock);
    return true;
}

bool OwnedFiles::lock(const QString& key, QString* error)
{
    if (!m_lockFiles || m_locks.contains(key))
        return true;
    const auto lock = newLock(key);
    if (lock->tryLock(0)) {
        m_locks.insert(key, lock);
        return true;
    }
    if (lock->error() != QLockFile::LockFailedError)
        return true; // a folder where no lock can be made: the identity check still guards the file
    if (error)
        *error = QStringLiteral("\"%1\" is the log %2 has open").arg(native(key), holderOf(*lock));
    return false;
}

FileWriteResult OwnedFiles::write(const QString& path, const QByteArray& bytes, Replace replace)
{
    const QString key = OwnedPathKey(path);
    const bool hadLock = m_locks.contains(key);
    QString held;
    if (!lock(key, &held))
        return { false, held, WriteRefusal::HeldElsewhere };
    const auto giveUpLock = [&] {
        if (!hadLock && !m_files.contains(key))
            m_locks.remove(key);
    };
    Standing now = Standing::Absent;
    if (replace == Replace::IfOurs) {
        now = standing(key);
        if (now == Standing::NotOurs || now == Standing::ChangedSince) {
            giveUpLock();
            return now == Standing::NotOurs
                ? FileWriteResult { false,
                      QStringLiteral("\"%1\" is there already and was not written by this log")
                          .arg(native(key)),
                      WriteRefusal::NotOurs }
                : FileWriteResult { false,
                      QStringLiteral(
                          "\"%1\" was changed by another program or viewer since this log last wrote it")
                          .arg(native(key)),
                      WriteRefusal::ChangedSince };
        }
    }
    // A file of ours that these bytes only lengthen (a line added at the end of a log, its CSV or
    // its journal) gets the new bytes appended: far less to write and flush than the whole file.
    const auto before = m_written.constFind(key);
    // Exactly what the file holds already, flushed at its last write: nothing to write.
    if (now == Standing::Ours && before != m_written.constEnd() && bytes == *before)
        return { true, {} };
    const bool appends = now == Standing::Ours && before != m_written.constEnd()
        && bytes.size() > before->size() && bytes.startsWith(*before);
    const FileWriteResult written = appends ? AppendFileDurably(key, before->size(), bytes.mid(before->size()))
                                            : WriteFileDurably(key, bytes);
    if (!written.ok) {
        giveUpLock();
        return written;
    }
    m_files.insert(key, FileIdentity { bytes.size(), QFileInfo(key).lastModified(), {} });
    m_written.insert(key, bytes);
    if (!appends)
        m_hashing.remove(key); // the hash so far is of other bytes
    return written;
}

bool OwnedFiles::claim(const QString& path, QString* error)
{
    const QString key = OwnedPathKey(path);
    const std::optional<FileIdentity> now = IdentifyFile(key);
    if (!now) {
        if (error)
            *error = QStringLiteral("\"%1\" cannot be read").arg(native(key));
        return false;
    }
    return own(key, *now, error);
}

bool OwnedFiles::own(const QString& path, const FileIdentity& identity, QString* error)
{
    const QString key = OwnedPathKey(path);
    if (!lock(key, error))
        return false;
    m_files.insert(key, identity);
    m_written.remove(key);
    m_hashing.remove(key);
    return true;
}

const FileIdentity& OwnedFiles::completed(const QString& key) const
{
    FileIdentity& identity = m_files[key];
    if (identity.sha256.isEmpty()) {
        const auto written = m_written.constFind(key);
        if (written != m_written.constEnd()) {
            // Only the bytes appended since the last hash are hashed.
            Hashing& hashing = m_hashing[key];
            if (!hashing.hash || hashing.hashed > written->size()) {
                hashing.hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
                hashing.hashed = 0;
            }
            hashing.hash->addData(QByteArrayView(*written).sliced(hashing.hashed));
            hashing.hashed = written->size();
            identity.sha256 = hashing.hash->result().toHex();
        }
    }
    return identity;
}

std::optional<FileIdentity> OwnedFiles::identity(const QString& path) const
{
    const QString key = OwnedPathKey(path);
    if (!m_files.contains(key))
        return std::nullopt;
    return completed(key);
}

std::vector<std::pair<QString, FileIdentity>> OwnedFiles::files() const
{
    std::vector<std::pair<QString, FileIdentity>> all;
    for (const QString& key : m_files.keys())
        all.emplace_back(key, completed(key));
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return all;
}

QStringList OwnedFiles::paths() const
{
    QStringList all = m_files.keys();
    all.sort();
    return all;
}

void OwnedFiles::clear()
{
    m_files.clear();
    m_written.clear();
    m_hashing.clear();
    m_locks.clear();
}

ExportResult WriteExport(OwnedFiles& owned, const std::vector<std::pair<QString, QByteArray>>& files)
{
    ExportResult result;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [path, bytes] = files[i];
        QString target = path;
        FileWriteResult written = owned.write(
            target, bytes, i == 0 ? OwnedFiles::Replace::Confirmed : OwnedFiles::Replace::IfOurs);
        if (written.refusal != WriteRefusal::None && i > 0) {
            const QFileInfo file(path);
            const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
            // A free name, or the one an earlier export of this window took instead.
            for (int n = 2; QFileInfo::exists(target) && owned.standing(target) != OwnedFiles::Standing::Ours;
                 ++n)
                target = file.dir().filePath(
                    QStringLiteral("%1 (%2)%3").arg(file.completeBaseName()).arg(n).arg(suffix));
            result.notes.append(QStringLiteral("%1, so it is left as it is; this export's file is \"%2\"")
                                    .arg(written.error, native(target)));
            written = owned.write(target, bytes);
        }
        if (!written.ok) {
            result.error = QStringLiteral("%1 could not be written: %2").arg(native(target), written.error);
            return result;
        }
        result.written.append(target);
    }
    result.ok = true;
    return result;
}

void OwnedFiles::release(const QString& path)
{
    const QString key = OwnedPathKey(path);
    m_files.remove(key);
    m_written.remove(key);
    m_hashing.remove(key);
    m_locks.remove(key);
}

} // namespace rira
