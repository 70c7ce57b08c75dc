/*
 * Reads a folder through the C directory calls, collects the names that decoding and encoding
 * again would change, and words a note about them. The count covers every such name while the list
 * is cut short, and the note compares the two to tell whether names were left out.
 */
#include "unreadablenames.h"

#include "commandline.h"

#include <QFile>

#include <dirent.h>

#include <cstring>
#include <memory>

namespace rira {

namespace {
    constexpr int kShownNames = 3;
}

UnreadableNames FindUnreadableNames(const QString& folder)
{
    UnreadableNames found;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name, static_cast<qsizetype>(std::strlen(entry->d_name)));
        // In UTF-8 a lone byte E9 decodes to the replacement character, which encodes as EF BF BD,
        // so the bytes differ and the name is counted.
        if (QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        ++found.count;
        found.shown << printableName(name);
    }
    // readdir gives no fixed order, so the names are sorted before the cut to make the choice
    // repeatable.
    found.shown.sort();
    if (found.shown.size() > kShownNames)
        found.shown.resize(kShownNames);
    return found;
}

QString UnreadableNamesNote(const UnreadableNames& names)
{
    if (names.count == 0)
        return {};
    QStringList quoted;
    for (const QString& name : names.shown)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    const QString which = quoted.join(QStringLiteral(", ")) + (names.count > names.shown.size() ? QStringLiteral(", ...") : QString());
    // The names are put in by the last arg call, so a "%1" inside a file name is not taken for a
    // placeholder.
    const QString head = names.count == 1
        ? QStringLiteral("1 file in this folder is not listed: its name is not valid text in this system's encoding (%1).")
              .arg(which)
        : QStringLiteral("%1 files in this folder are not listed: their names are not valid text in this system's "
                         "encoding (%2).")
              .arg(names.count)
              .arg(which);
    return head
        + QStringLiteral(" Rename such a file, or open it from the command line (riradurid FILE), which takes any "
                         "name.");
}

} // namespace rira
