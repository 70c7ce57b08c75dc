// Dialogs that remember where each file dialog was last used: every open and save dialog starts in
// the folder of the file last chosen in a dialog of the same title, in this run or an earlier one.
// Wraps the real dialogs (or a test's); everything else passes through unchanged.
#pragma once

#include "seams/forwardingdialogs.h"

namespace rira {

class Settings;

class FolderKeepingDialogs final : public ForwardingDialogs {
public:
    FolderKeepingDialogs(Dialogs& inner, Settings& settings);

    // The settings key under which the dialog titled `title` keeps its folder.
    static QString folderKey(const QString& title);

    QString openFileIn(
        QWidget* parent, const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileIn(QWidget* parent, const QString& title, const QString& filter, QString* selectedFilter,
        const QString& folder) override;

private:
    QString startFolder(const QString& title, const QString& given) const;
    void keepFolder(const QString& title, const QString& chosen);

    Settings& m_settings;
};

} // namespace rira
