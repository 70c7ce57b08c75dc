// Writing a file so that it survives a crash or a power cut: the whole new content or the whole old
// one, never a mix, and on the disk (file and folder entry) before the call returns; or, for new
// bytes at the end of a file, appended and flushed, the file cut back when the append fails. And
// writing it only while it is still the writer's own: what the writer last wrote, byte for byte.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QCryptographicHash;
class QLockFile;

namespace rira {

// Why a write was refused without touching the file.
enum class WriteRefusal {
    None, // not refused (it was written, or failed for a reason of the system's: `error`)
    NotOurs, // the file is there and this writer never wrote it
    ChangedSince, // this writer wrote it, but it was changed (or removed) since
    HeldElsewhere, // another viewer that still runs holds it as its own
};

struct FileWriteResult {
    bool ok = false;
    QString error; // why not, in words ("No space left on device"); "" when ok
    WriteRefusal refusal = WriteRefusal::None;
};

// What a file was: to tell whether anyone changed it since.
struct FileIdentity {
    qint64 size = 0;
    QDateTime modified;
    QByteArray sha256; // of its bytes, in hex

    // The same bytes (the time alone may differ, after a copy that changed nothing).
    bool sameContent(const FileIdentity& other) const { return size == other.size && sha256 == other.sha256; }
};

// The file at `path` as it is now; nothing when it cannot be read (or is not there).
std::optional<FileIdentity> IdentifyFile(const QString& path);
// The identity a file of these bytes has.
FileIdentity IdentityOfBytes(const QByteArray& bytes, const QDateTime& modified = {});

// Writes `bytes` beside `path`, flushes them to the disk, renames the new file over `path` and then
// flushes the folder, so that the rename itself is on the disk. On failure `path` is untouched and
// no temporary file is left. It checks nothing: every file a log or an export writes goes through
// OwnedFiles, which does.
FileWriteResult WriteFileDurably(const QString& path, const QByteArray& bytes);

// Appends `tail` to the file at `path`, which holds `size` bytes, and flushes them to the disk. On
// failure the file is cut back to its `size` bytes. Used only for a file its writer knows to be
// exactly what it last wrote: a crash in the middle can leave part of `tail`, which the writer's
// identity check then sees as a change (the file is kept, never written over).
FileWriteResult AppendFileDurably(const QString& path, qint64 size, const QByteArray& tail);

// Flushes a folder's entries (new, renamed and removed files) to the disk.
FileWriteResult SyncFolder(const QString& folder);

// Removes a file and flushes its folder, so that a removal is as lasting as a write.
FileWriteResult RemoveFileDurably(const QString& path);

// The files one writer (a log, an export window) wrote, each with its identity as that writer's
// last write left it. A file is written over only while it is exactly what this record says (same
// size and content hash); new bytes that only lengthen what this writer last wrote are appended
// (AppendFileDurably), others replace the file whole (WriteFileDurably); one that is there and was never written by this writer, or that was
// changed since, is left as it is and the write is refused, saying why. With `lockFiles`, the writer
// also holds a lock beside every file it owns (".NAME.lock"), so that a second viewer does not take
// the same file as its own; the lock of a viewer that is gone is taken over.
class OwnedFiles {
public:
    enum class Standing {
        Absent, // no such file: it may be written
        Ours, // exactly as this writer last wrote (or took on) it
        NotOurs, // there, and never written by this writer
        ChangedSince, // written by this writer, changed by someone else since
    };
    enum class Replace {
        IfOurs, // only a file that is absent or ours
        Confirmed, // the analyst chose to replace it (a save dialog asked): any file not held elsewhere
    };

    explicit OwnedFiles(bool lockFiles = false);
    ~OwnedFiles();
    OwnedFiles(const OwnedFiles&) = delete;
    OwnedFiles& operator=(const OwnedFiles&) = delete;

    Standing standing(const QString& path) const;
    // Writes `bytes` to `path` durably when `replace` allows it, and records what it wrote.
    FileWriteResult write(const QString& path, const QByteArray& bytes, Replace replace = Replace::IfOurs);
    // Takes a file on as this writer's own as it is now (a log read whole to be continued); false,
    // with `error`, when it cannot be read or another viewer holds it.
    bool claim(const QString& path, QString* error = nullptr);
    // Records `identity` as this writer's last write of `path` (known from a recovery journal).
    bool own(const QString& path, const FileIdentity& identity, QString* error = nullptr);
    // Whether another viewer that still runs holds `path`; `holder` says which.
    static bool heldElsewhere(const QString& path, QString* holder = nullptr);
    std::optional<FileIdentity> identity(const QString& path) const;
    // Every file owned, by its absolute path.
    std::vector<std::pair<QString, FileIdentity>> files() const;
    // Their absolute paths, sorted.
    QStringList paths() const;
    // Gives up every file (and lock).
    void clear();
    // Gives up one file (and its lock).
    void release(const QString& path);

private:
    bool lock(const QString& key, QString* error);
    // The file's identity with its hash, worked out from the bytes last written when not yet done.
    const FileIdentity& completed(const QString& key) const;

    bool m_lockFiles;
    // By absolute path. The hash of a file this writer wrote is worked out only when asked for.
    mutable QHash<QString, FileIdentity> m_files;
    // The bytes this writer last wrote to each file (shared, not copied): a file is compared with
    // them before it is written over, rather than read and hashed.
    QHash<QString, QByteArray> m_written;
    QHash<QString, std::shared_ptr<QLockFile>> m_locks;
    // The hash of the bytes last written to each file, as far as it was worked out: a write that
    // appends has only its new bytes hashed.
    struct Hashing {
        std::shared_ptr<QCryptographicHash> hash;
        qsizetype hashed = 0; // the bytes it has taken in
    };
    mutable QHash<QString, Hashing> m_hashing;
};

// The files of one export (a report's table and its figures). The first is the file the analyst
// chose, whose replacement the save dialog asked about; the others go beside it and are written over
// only while they are `owned`'s (written by an earlier export of the same window), otherwise they get
// a free name beside it and `notes` says so. Stops at the first file that cannot be written.
struct ExportResult {
    bool ok = false;
    QString error; // naming the file
    QStringList written; // the paths written, in order
    QStringList notes; // for each file left as it was: which, and where its export went instead
};
ExportResult WriteExport(OwnedFiles& owned, const std::vector<std::pair<QString, QByteArray>>& files);

// The key a path is owned under: absolute and clean.
QString OwnedPathKey(const QString& path);

} // namespace rira
