/*
 * Both dialog calls take the same path: startFolder picks where to begin, the wrapped dialogs do
 * the asking, and keepFolder stores the folder of the answer. The settings hold what is
 * remembered, so the object itself keeps no state beyond its references.
 */
#include "folderdialogs.h"

#include "seams/settings.h"

#include <QFileInfo>

namespace rira {

FolderKeepingDialogs::FolderKeepingDialogs(Dialogs& inner, Settings& settings)
    : ForwardingDialogs(inner)
    , m_settings(settings)
{
}

QString FolderKeepingDialogs::folderKey(const QString& title)
{
    // A settings key of letters and digits only: "/" would open a group.
    QString name;
    // Titles that differ just in spaces or punctuation share one folder: "Open Video..." and "Open
    // Video" both give "folders/OpenVideo".
    for (const QChar c : title) {
        if (c.isLetterOrNumber())
            name += c;
    }
    return QStringLiteral("folders/") + name;
}

QString FolderKeepingDialogs::startFolder(const QString& title, const QString& given) const
{
    // A folder named by the caller wins over the remembered one.
    if (!given.isEmpty())
        return given;
    const QString kept = m_settings.value(folderKey(title)).toString();
    // A folder that has gone since is no place to start.
    return !kept.isEmpty() && QFileInfo(kept).isDir() ? kept : QString();
}

void FolderKeepingDialogs::keepFolder(const QString& title, const QString& chosen)
{
    // An empty path means no file was chosen, and the folder kept earlier stays.
    if (!chosen.isEmpty())
        m_settings.setValue(folderKey(title), QFileInfo(chosen).absolutePath());
}

QString FolderKeepingDialogs::openFileIn(
    QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    const QString chosen = inner().openFileIn(parent, title, filter, startFolder(title, folder));
    keepFolder(title, chosen);
    return chosen;
}

QString FolderKeepingDialogs::saveFileIn(QWidget* parent, const QString& title, const QString& filter,
    QString* selectedFilter, const QString& folder)
{
    const QString chosen
        = inner().saveFileIn(parent, title, filter, selectedFilter, startFolder(title, folder));
    keepFolder(title, chosen);
    return chosen;
}

} // namespace rira
