// Telling a dropped file's kind from its first bytes, not from its name: a GPS track is text, a
// video is not. The reader or the player then checks the file in full and refuses it with its
// usual message when it is neither.
#pragma once

#include <QByteArray>

namespace rira {

enum class FileKind { Video, Track };

// How many first bytes kindOfFile looks at.
inline constexpr int kFileKindHeadBytes = 4096;

// Track when the bytes are plain text (printable 8-bit characters, tabs and line ends, no NUL);
// Video otherwise, and for an empty file (no track is empty).
FileKind kindOfFile(const QByteArray& head);

} // namespace rira
