#include "folderdialogs.h"

#include "seams/settings.h"

#include <QFileInfo>

namespace rira {

FolderKeepingDialogs::FolderKeepingDialogs(Dialogs& inner, Settings& settings)
    : m_inner(inner)
    , m_settings(settings)
{
}

QString FolderKeepingDialogs::folderKey(const QString& title)
{
    // A settings key of letters and digits only: "/" would open a group.
    QString name;
    for (const QChar c : title) {
        if (c.isLetterOrNumber())
            name += c;
    }
    return QStringLiteral("folders/") + name;
}

QString FolderKeepingDialogs::startFolder(const QString& title, const QString& given) const
{
    if (!given.isEmpty())
        return given;
    const QString kept = m_settings.value(folderKey(title)).toString();
    // A folder that has gone since is no place to start.
    return !kept.isEmpty() && QFileInfo(kept).isDir() ? kept : QString();
}

void FolderKeepingDialogs::keepFolder(const QString& title, const QString& chosen)
{
    if (!chosen.isEmpty())
        m_settings.setValue(folderKey(title), QFileInfo(chosen).absolutePath());
}

QString FolderKeepingDialogs::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    return openFileIn(parent, title, filter, QString());
}

QString FolderKeepingDialogs::saveFile(
    QWidget* parent, const QString& title, const QString& filter, QString* selectedFilter)
{
    return saveFileIn(parent, title, filter, selectedFilter, QString());
}

QString FolderKeepingDialogs::openFileIn(
    QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    const QString chosen = m_inner.openFileIn(parent, title, filter, startFolder(title, folder));
    keepFolder(title, chosen);
    return chosen;
}

QString FolderKeepingDialogs::saveFileIn(QWidget* parent, const QString& title, const QString& filter,
    QString* selectedFilter, const QString& folder)
{
    const QString chosen
        = m_inner.saveFileIn(parent, title, filter, selectedFilter, startFolder(title, folder));
    keepFolder(title, chosen);
    return chosen;
}

void FolderKeepingDialogs::message(QWidget* parent, const QString& caption, const QString& text, Icon icon)
{
    m_inner.message(parent, caption, text, icon);
}

int FolderKeepingDialogs::ask(
    QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons)
{
    return m_inner.ask(parent, caption, text, buttons);
}

std::optional<QString> FolderKeepingDialogs::askText(
    QWidget* parent, const QString& caption, const QString& label, const QString& text)
{
    return m_inner.askText(parent, caption, label, text);
}

} // namespace rira
