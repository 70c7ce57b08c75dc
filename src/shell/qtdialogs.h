// The real dialogs: Qt's file dialogs and message boxes.
#pragma once

#include "seams/dialogs.h"

namespace rira {

// Each call blocks until the user has answered. Cancelling gives an empty path from the file
// dialogs and no value from askText(), while ask() returns the clicked button's index in
// `buttons`, or -1 when none of them was clicked.
class QtDialogs final : public Dialogs {
public:
    QString openFileIn(
        QWidget* parent, const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileIn(QWidget* parent, const QString& title, const QString& filter, QString* selectedFilter,
        const QString& folder) override;
    void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
    int ask(
        QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons) override;
    std::optional<QString> askText(
        QWidget* parent, const QString& caption, const QString& label, const QString& text) override;
};

} // namespace rira
