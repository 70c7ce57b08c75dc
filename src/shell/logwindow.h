// The window that shows the fixation log and lets the analyst edit it. Closing it only hides it:
// the log stays open until the program closes it.
#pragma once

#include <QMainWindow>

class QPlainTextEdit;

namespace rira {

class LogDocument;

class LogWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LogWindow(QWidget* parent = nullptr);

    // The editor holding the log ("logText").
    QPlainTextEdit* editor() const;

    // Shows `document` in the editor, the editor's cursor and the document's insertion point
    // following each other. The document must outlive the window or be detached first.
    void attach(LogDocument* document);
    void detach();

signals:
    // The user closed the window; it is hidden, not destroyed.
    void hiddenByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* m_editor;
    LogDocument* m_document = nullptr;
    QList<QMetaObject::Connection> m_links;
};

} // namespace rira
