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
#include <sys/stat.h>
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
    if (const auto stamp = m_stamps.constFind(key); stamp != m_stamps.constEnd()) {
        const std::optional<Stamp> now = stampOf(key);
        if (now && *now == *stamp)
            return Standing::Ours;
    }
    const std::optional<FileIdentity> now = IdentifyFile(key);
    return now && now->sameContent(*recorded) ? Standing::Ours : Standing::ChangedSince;
}

std::optional<OwnedFiles::Stamp> OwnedFiles::stampOf(const QString& key)
{
    struct stat st { };
    // Not followed: a link put in the file's place is another file.
    if (::lstat(QFile::encodeName(key).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const auto ns = [](const timespec& t) { return qint64 { t.tv_sec } * 1'000'000'000 + t.tv_nsec; };
    return Stamp { static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
        static_cast<qint64>(st.st_size), ns(st.st_mtim), ns(st.st_ctim) };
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
    if (replace == Replace::IfOurs) {
        const Standing now = standing(key);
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
    const FileWriteResult written = WriteFileDurably(key, bytes);
    if (!written.ok) {
        giveUpLock();
        return written;
    }
    m_files.insert(key, IdentityOfBytes(bytes, QFileInfo(key).lastModified()));
    if (const std::optional<Stamp> stamp = stampOf(key))
        m_stamps.insert(key, *stamp);
    else
        m_stamps.remove(key);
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
    m_stamps.remove(key); // known by its content only
    return true;
}

std::optional<FileIdentity> OwnedFiles::identity(const QString& path) const
{
    const auto found = m_files.constFind(OwnedPathKey(path));
    return found == m_files.constEnd() ? std::nullopt : std::optional<FileIdentity>(*found);
}

std::vector<std::pair<QString, FileIdentity>> OwnedFiles::files() const
{
    std::vector<std::pair<QString, FileIdentity>> all;
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it)
        all.emplace_back(it.key(), it.value());
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return all;
}

void OwnedFiles::clear()
{
    m_files.clear();
    m_stamps.clear();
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
    m_stamps.remove(key);
    m_locks.remove(key);
}

} // namespace rira
