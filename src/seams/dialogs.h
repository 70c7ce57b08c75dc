// The modal dialogs the program asks through. The real ones are Qt's (QtDialogs); tests answer
// them with a scripted implementation.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace rira {

class Dialogs {
public:
    enum class Icon { None, Information, Warning, Critical };

    virtual ~Dialogs() = default;

    // Open-file dialog for an existing file. `filter` is in Qt's form ("GPS Data (*.DAT);;All
    // Files (*)"); the dialog starts in `folder` (empty: the dialog's own choice). Returns the
    // chosen full path, or an empty text when the user cancelled.
    virtual QString openFile(
        QWidget* parent, const QString& title, const QString& filter, const QString& folder = QString())
        = 0;

    // Save-file dialog. `selectedFilter` receives the filter the user picked (may be null).
    // Returns the chosen full path, or an empty text when the user cancelled.
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& filter,
        QString* selectedFilter, const QString& folder = QString())
        = 0;

    // Modal message box with an OK button.
    virtual void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) = 0;

    // Modal question with the given buttons; returns the index of the button pressed, or -1 when
    // the box was closed without a choice.
    virtual int ask(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons)
        = 0;

    // Modal one-line text entry with OK and Cancel, showing `label` and starting with `text`.
    // Returns the text entered, or nothing when cancelled.
    virtual std::optional<QString> askText(
        QWidget* parent, const QString& caption, const QString& label, const QString& text)
        = 0;
};

} // namespace rira
