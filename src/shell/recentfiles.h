// The lists of recently opened videos and tracks (File > Recent Videos, Recent Tracks): newest
// first, each file once, at most kRecentFilesKept entries.
#pragma once

#include <QString>
#include <QStringList>

namespace rira {

inline constexpr int kRecentFilesKept = 8;

// `list` with `path` put first; an earlier entry naming the same file goes, and the oldest fall off
// past `kept`.
QStringList withRecentFile(const QStringList& list, const QString& path, int kept = kRecentFilesKept);

// `list` without the entries naming the file at `path`.
QStringList withoutRecentFile(const QStringList& list, const QString& path);

} // namespace rira
