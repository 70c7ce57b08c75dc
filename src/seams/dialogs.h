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

    // Open-file dialog for an existing file, starting in `folder` (empty: the dialog's own choice).
    // `filter` is in Qt's form ("GPS Data (*.DAT);;All Files (*)"). Returns the chosen full path,
    // or an empty text when the user cancelled.
    virtual QString openFileIn(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
        = 0;

    // Save-file dialog, starting in `folder` (empty: the dialog's own choice). `selectedFilter`
    // receives the filter the user picked (may be null). Returns the chosen full path, or an empty
    // text when the user cancelled.
    virtual QString saveFileIn(QWidget* parent, const QString& title, const QString& filter,
        QString* selectedFilter, const QString& folder)
        = 0;

    // The same two dialogs where the dialog chooses the folder to start in.
    QString openFile(QWidget* parent, const QString& title, const QString& filter)
    {
        return openFileIn(parent, title, filter, QString());
    }
    QString saveFile(QWidget* parent, const QString& title, const QString& filter, QString* selectedFilter)
    {
        return saveFileIn(parent, title, filter, selectedFilter, QString());
    }

    // Modal message box with an OK button.
    virtual void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) = 0;

    // Modal question with the given buttons; returns the index of the button pressed, or -1 when
    // the box was closed without a choice.
    virtual int ask(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons)
        = 0;

    // Modal one-line text entry with OK and Cancel, showing `label` and starting with `text`.
    // Returns the text entered, or nothing when cancelled (always, for dialogs that ask nothing).
    virtual std::optional<QString> askText(
        QWidget* parent, const QString& caption, const QString& label, const QString& text)
    {
        Q_UNUSED(parent);
        Q_UNUSED(caption);
        Q_UNUSED(label);
        Q_UNUSED(text);
        return std::nullopt;
    }
};

} // namespace rira
