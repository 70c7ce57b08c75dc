/*
 * Runs the save dialog in a loop until a path is settled or the user cancels. A typed suffix that
 * matches an offered type wins over the picked filter and returns at once; only a name that gets
 * its suffix here can lead to the replace question.
 */
#include "log/savepath.h"

#include "seams/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace rira {

std::optional<ChosenSavePath> ChooseSavePath(
    Dialogs& dialogs, QWidget* parent, const QString& title, const std::vector<SaveFileType>& types)
{
    QStringList filters;
    for (const SaveFileType& type : types)
        filters << type.filter;
    for (;;) {
        QString selectedFilter;
        const QString chosen = dialogs.saveFile(parent, title, filters.join(QStringLiteral(";;")), &selectedFilter);
        if (chosen.isEmpty())
            return std::nullopt;

        const QString suffix = QFileInfo(chosen).suffix();
        for (std::size_t i = 0; i < types.size(); ++i) {
            if (suffix.compare(types[i].suffix, Qt::CaseInsensitive) == 0)
                return ChosenSavePath { chosen, i };
        }
        // Index 0 stands when no filter matches, so `types` must not be empty. With "txt" picked,
        // "run.v2" becomes "run.v2.txt", since "v2" is no offered suffix.
        std::size_t type = 0;
        for (std::size_t i = 0; i < types.size(); ++i) {
            if (!selectedFilter.isEmpty() && selectedFilter == types[i].filter)
                type = i;
        }
        const QString path = chosen + QLatin1Char('.') + types[type].suffix;
        if (!QFileInfo::exists(path))
            return ChosenSavePath { path, type };
        const int answer = dialogs.ask(parent, title,
            QStringLiteral("%1 already exists.\nDo you want to replace it?")
                .arg(QDir::toNativeSeparators(path)),
            { QStringLiteral("Replace"), QStringLiteral("Cancel") });
        if (answer == 0)
            return ChosenSavePath { path, type };
    }
}

} // namespace rira
