// The name a file is logged under (the header's "Video File:" and "Data File:", the CSV's video_file
// and data_file): its path as the file system holds it. A file whose own name is not valid UTF-8 is
// opened through a stand-in link with a readable name, which is gone when the viewer ends; the log
// names the file the link points to instead, each byte that is no text written "\xNN" (and a
// backslash "\x5C", so that the escapes read back unambiguously).
#pragma once

#include <QByteArray>
#include <QString>

namespace rira {

// The logged name of the file opened as `openedPath`: `openedPath` itself, unless it is a link to
// a name that is not valid UTF-8.
QString LoggedFileName(const QString& openedPath);

// The name's bytes, escaped as above when they are not all valid UTF-8; the text as it is otherwise.
QString EscapedFileName(const QByteArray& raw);

// The file name bytes a logged name stands for: the escapes of a name written by EscapedFileName
// turned back into bytes; any other name encoded as the system does.
QByteArray FileNameBytes(const QString& logged);

} // namespace rira
