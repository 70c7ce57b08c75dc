// Choosing where a file is saved: the save dialog, the extension of the chosen type added when the
// name has none, and a question before an existing file is replaced under that longer name (the
// dialog itself only asked about the name as typed).
#pragma once

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace rira {

class Dialogs;

struct SaveFileType {
    QString filter; // as the dialog shows it: "Plain text (*.txt)"
    QString suffix; // without the dot: "txt"
};

struct ChosenSavePath {
    QString path;
    std::size_t type = 0; // index into the offered types
};

// The chosen name keeps an extension it already has of one of `types` (in any letter case) and
// that type; otherwise the type whose filter was picked (the first when none was) gives its
// extension. When that added extension names an existing file, the user is asked whether to replace
// it; declining shows the save dialog again. Nothing when the dialog is cancelled.
std::optional<ChosenSavePath> ChooseSavePath(
    Dialogs& dialogs, QWidget* parent, const QString& title, const std::vector<SaveFileType>& types);

} // namespace rira
