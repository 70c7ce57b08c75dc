#include "log/journalstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

namespace rira {

namespace {

    QString lockPathOf(const QString& journal)
    {
        return journal + QStringLiteral(".lock");
    }

    // A lock held for as long as the process runs: never taken as stale by its age, only when the
    // process that holds it is gone.
    std::unique_ptr<QLockFile> tryLock(const QString& journal)
    {
        auto lock = std::make_unique<QLockFile>(lockPathOf(journal));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            return nullptr;
        return lock;
    }

} // namespace

OrphanJournal::OrphanJournal(QString path, std::unique_ptr<QLockFile> lock)
    : m_path(std::move(path))
    , m_lock(std::move(lock))
{
}

OrphanJournal::~OrphanJournal() = default;
OrphanJournal::OrphanJournal(OrphanJournal&&) noexcept = default;
OrphanJournal& OrphanJournal::operator=(OrphanJournal&&) noexcept = default;

QDateTime OrphanJournal::modified() const
{
    return QFileInfo(m_path).lastModified();
}

QByteArray OrphanJournal::read(QString* error) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return file.readAll();
}

QString OrphanJournal::keepCopy(const QString& suffix, const QByteArray& bytes, QString* error) const
{
    QString base = m_path;
    if (base.endsWith(QLatin1String(kJournalSuffix)))
        base.chop(static_cast<qsizetype>(qstrlen(kJournalSuffix)));
    QString copy = base + QLatin1Char('.') + suffix;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = base + QStringLiteral("-%1.").arg(n) + suffix;
    const FileWriteResult written = WriteFileDurably(copy, bytes);
    if (!written.ok) {
        if (error)
            *error = written.error;
        return {};
    }
    return copy;
}

FileWriteResult OrphanJournal::remove()
{
    const FileWriteResult removed = RemoveFileDurably(m_path);
    if (removed.ok)
        m_lock.reset(); // unlocking removes the lock file
    return removed;
}

JournalStore::JournalStore(QString folder)
    : m_folder(std::move(folder))
{
}

JournalStore::~JournalStore() = default;

bool JournalStore::claimName(QString* error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("the folder cannot be made");
        return false;
    }
    // Named after this process; the time and a count keep two viewers of one process (or a process
    // number used again after a crash) apart.
    const QString stem = QDir(m_folder).filePath(QStringLiteral("log-%1-%2")
                                                     .arg(QCoreApplication::applicationPid())
                                                     .arg(QDateTime::currentMSecsSinceEpoch()));
    for (int n = 1; n < 100; ++n) {
        const QString candidate
            = stem + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QLatin1String(kJournalSuffix);
        if (QFileInfo::exists(candidate) || QFileInfo::exists(lockPathOf(candidate)))
            continue;
        if (auto lock = tryLock(candidate)) {
            m_lock = std::move(lock);
            m_path = candidate;
            return true;
        }
    }
    *error = QStringLiteral("no lock file can be made in the folder");
    return false;
}

FileWriteResult JournalStore::write(const QByteArray& bytes)
{
    m_last.reset();
    if (m_path.isEmpty()) {
        QString error;
        if (!claimName(&error))
            return { false, error };
    }
    FileWriteResult written = m_owned.write(m_path, bytes);
    if (written.refusal != WriteRefusal::None) {
        m_owned.release(m_path);
        m_lock.reset();
        m_path.clear();
        QString error;
        if (!claimName(&error))
            return { false, error };
        written = m_owned.write(m_path, bytes);
    }
    return written;
}

FileWriteResult JournalStore::write(const Journal& journal, const std::vector<EncodedJournalLine>& lines)
{
    // Whole the first time, after every kChangesBetweenWholeWrites changes and once the changes have
    // grown as long as the journal written whole (so that reading it back stays quick); otherwise
    // as a change appended to what was written.
    constexpr int kChangesBetweenWholeWrites = 200;
    const bool asChange = m_last && !m_path.isEmpty() && m_last->path == m_path
        && m_last->changes < kChangesBetweenWholeWrites && m_last->bytes.size() < 2 * m_last->wholeSize
        && JournalChangeable(m_last->journal, journal);
    QByteArray bytes = asChange
        ? m_last->bytes + JournalChangeBytes(m_last->changes + 1, m_last->journal, m_last->lines, journal, lines)
        : JournalBytes(journal, lines);
    const FileWriteResult written = write(bytes);
    if (!written.ok)
        return written;
    LastWrite last { journal, lines, bytes, asChange ? m_last->wholeSize : bytes.size(),
        asChange ? m_last->changes + 1 : 0, m_path };
    m_last = std::move(last);
    return written;
}

FileWriteResult JournalStore::remove()
{
    m_last.reset();
    if (m_path.isEmpty())
        return { true, {} };
    const FileWriteResult removed = RemoveFileDurably(m_path);
    if (removed.ok) {
        m_owned.release(m_path);
        m_lock.reset();
        m_path.clear();
    }
    return removed;
}

std::vector<OrphanJournal> JournalStore::orphans() const
{
    std::vector<OrphanJournal> found;
    const QFileInfoList files = QDir(m_folder).entryInfoList(
        { QStringLiteral("*") + QLatin1String(kJournalSuffix) }, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        const QString path = file.absoluteFilePath();
        if (path == m_path)
            continue;
        // Held by a viewer that still runs: its journal is its own.
        if (auto lock = tryLock(path))
            found.emplace_back(path, std::move(lock));
    }
    return found;
}

} // namespace rira
