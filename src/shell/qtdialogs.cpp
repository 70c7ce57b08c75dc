#include "qtdialogs.h"

#include "unreadablenames.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace rira {

namespace {

    // A note under the file list of `dialog`, shown while the folder it shows holds names that the
    // list leaves out because they are not valid text in the system's encoding.
    void addUnreadableNamesNote(QFileDialog& dialog)
    {
        auto* note = new QLabel(&dialog);
        note->setObjectName(QStringLiteral("unreadableNamesNote"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("QLabel { color: #8a4b00; }"));
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
        auto show = [note](const QString& folder) {
            const QString text = UnreadableNamesNote(FindUnreadableNames(folder));
            note->setText(text);
            note->setVisible(!text.isEmpty());
        };
        // directoryEntered comes only from a double click; the model's root follows every move (a
        // typed path, the side bar, Back).
        QObject::connect(&dialog, &QFileDialog::directoryEntered, note, show);
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            QObject::connect(model, &QFileSystemModel::rootPathChanged, note, show);
        show(dialog.directory().absolutePath());
    }

} // namespace

QString QtDialogs::openFileIn(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    // The dialog only accepts existing files in existing folders and offers no read-only box.
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // Qt's own dialog, so that it can say which files it cannot list.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    addUnreadableNamesNote(dialog);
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
