// Checks on a chosen path that read nothing from it, so that they never wait: a named pipe or a
// device chosen as a file would hold the window for good once opened.
#pragma once

#include <QString>

namespace rira {

// Why `path` is not a regular file that can be opened ("it is a named pipe, not a regular file"),
// or "" when it is one (or does not exist: the opener says so in its own words).
QString notARegularFile(const QString& path);

} // namespace rira
