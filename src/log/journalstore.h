// The recovery journals in the user's data folder: this viewer's own, named after it and locked for
// as long as it runs, and those left behind by viewers that ended without closing their log. A
// journal whose viewer still runs is never touched.
#pragma once

#include "log/durablefile.h"
#include "log/journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLockFile;

namespace rira {

// A journal left by a viewer that is gone, held under its lock so that no other viewer starting at
// the same moment takes it too. Releasing it (destroying it) leaves the file for a later start.
class OrphanJournal {
public:
    OrphanJournal(QString path, std::unique_ptr<QLockFile> lock);
    ~OrphanJournal();
    OrphanJournal(OrphanJournal&&) noexcept;
    OrphanJournal& operator=(OrphanJournal&&) noexcept;

    QString path() const { return m_path; }
    QDateTime modified() const;
    // Its bytes; `error` says why they could not be read.
    QByteArray read(QString* error) const;
    // Writes `bytes` beside it, named after it with `suffix` ("discarded.txt"); returns the copy's
    // path, or "" with `error` set.
    QString keepCopy(const QString& suffix, const QByteArray& bytes, QString* error) const;
    // Removes it for good (it was recovered, or discarded with a copy kept).
    FileWriteResult remove();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

class JournalStore {
public:
    // `folder` holds the journals; it is made at the first write.
    explicit JournalStore(QString folder);
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    QString folder() const { return m_folder; }
    // This viewer's journal; "" until the first write has named it.
    QString path() const { return m_path; }

    // Writes this viewer's journal durably (the whole of it, atomically). The first write names it
    // after this viewer's process and takes its lock. A journal someone else changed since is left
    // (to be offered at the next start) and this viewer's goes on under a new name.
    FileWriteResult write(const QByteArray& bytes);
    // Writes `journal` (with its lines encoded) durably, as a change appended to the journal this
    // store last wrote where it can be (JournalChangeBytes), otherwise whole.
    FileWriteResult write(const Journal& journal, const std::vector<EncodedJournalLine>& lines);
    // Removes this viewer's journal: its log was saved and closed, or knowingly discarded.
    FileWriteResult remove();

    // The journals left by viewers that are gone, newest first, each held under its lock.
    std::vector<OrphanJournal> orphans() const;

private:
    bool claimName(QString* error);

    QString m_folder;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    OwnedFiles m_owned; // the journal as this viewer last wrote it
    // The journal last written through write(journal, lines), to write the next as a change to it.
    struct LastWrite {
        Journal journal;
        std::vector<EncodedJournalLine> lines;
        QByteArray bytes; // the file's bytes: the journal written whole, then its changes
        qsizetype wholeSize = 0; // of the journal written whole
        int changes = 0;
        QString path;
    };
    std::optional<LastWrite> m_last;
};

// The file name suffix of journals.
inline constexpr char kJournalSuffix[] = ".journal";

} // namespace rira
