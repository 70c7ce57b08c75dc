#include "log/logwindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>

namespace rira {

LogWindow::LogWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_editor(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("logWindow"));
    setWindowTitle(tr("Fixation Log"));
    m_editor->setObjectName(QStringLiteral("logText"));
    // The log's columns line up only in a fixed-pitch font.
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    setCentralWidget(m_editor);
    resize(720, 480);
}

QPlainTextEdit* LogWindow::editor() const
{
    return m_editor;
}

void LogWindow::closeEvent(QCloseEvent* event)
{
    // The document lives on while the log is open; the program saves and ends it.
    event->ignore();
    hide();
    emit hiddenByUser();
}

} // namespace rira
