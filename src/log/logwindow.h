// The window that shows the fixation log and lets the analyst edit it. Closing it only hides it:
// the log stays open until the program closes it.
#pragma once

#include <QMainWindow>

class QPlainTextEdit;

namespace rira {

class LogWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LogWindow(QWidget* parent = nullptr);

    // The editor holding the log ("logText"); its document is the log.
    QPlainTextEdit* editor() const;

signals:
    // The user closed the window; it is hidden, not destroyed.
    void hiddenByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* m_editor;
};

} // namespace rira
