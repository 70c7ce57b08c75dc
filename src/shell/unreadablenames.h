// Files whose names are not valid text in the system's encoding (copied from old Windows machines,
// for example): the file dialog cannot list them, so the program says that they are there.
#pragma once

#include <QString>
#include <QStringList>

namespace rira {

struct UnreadableNames {
    int count = 0;
    QStringList shown; // the first few, printable ("caf\xE9.DAT")
};

// The entries of `folder` (its names read as bytes) whose names do not read back as the same bytes
// through the system's encoding. None for a folder that cannot be read.
UnreadableNames FindUnreadableNames(const QString& folder);

// The note for a folder holding such names, saying how many, which and what to do; "" for none.
QString UnreadableNamesNote(const UnreadableNames& names);

} // namespace rira
