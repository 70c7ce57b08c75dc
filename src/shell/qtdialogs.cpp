#include "qtdialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace rira {

QString QtDialogs::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    return openFileIn(parent, title, filter, QString());
}

QString QtDialogs::saveFile(QWidget* parent, const QString& title, const QString& filter, QString* selectedFilter)
{
    return saveFileIn(parent, title, filter, selectedFilter, QString());
}

QString QtDialogs::openFileIn(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    // The dialog only accepts existing files in existing folders and offers no read-only box.
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogs::saveFileIn(
    QWidget* parent, const QString& title, const QString& filter, QString* selectedFilter, const QString& folder)
{
    return QFileDialog::getSaveFileName(parent, title, folder, filter, selectedFilter);
}

void QtDialogs::message(QWidget* parent, const QString& caption, const QString& text, Icon icon)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

int QtDialogs::ask(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(QMessageBox::Warning);
    QList<QAbstractButton*> added;
    for (const QString& b : buttons)
        added.append(box.addButton(b, QMessageBox::ActionRole));
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

std::optional<QString> QtDialogs::askText(
    QWidget* parent, const QString& caption, const QString& label, const QString& text)
{
    bool ok = false;
    const QString entered = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, text, &ok);
    if (!ok)
        return std::nullopt;
    return entered;
}

} // namespace rira
