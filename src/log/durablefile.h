// Writing a file so that it survives a crash or a power cut: the whole new content or the whole old
// one, never a mix, and on the disk (file and folder entry) before the call returns.
#pragma once

#include <QByteArray>
#include <QString>

namespace rira {

struct FileWriteResult {
    bool ok = false;
    QString error; // why not, in words ("No space left on device"); "" when ok
};

// Writes `bytes` beside `path`, flushes them to the disk, renames the new file over `path` and then
// flushes the folder, so that the rename itself is on the disk. On failure `path` is untouched and
// no temporary file is left.
FileWriteResult WriteFileDurably(const QString& path, const QByteArray& bytes);

// Flushes a folder's entries (new, renamed and removed files) to the disk.
FileWriteResult SyncFolder(const QString& folder);

// Removes a file and flushes its folder, so that a removal is as lasting as a write.
FileWriteResult RemoveFileDurably(const QString& path);

} // namespace rira
