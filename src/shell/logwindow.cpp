#include "logwindow.h"

#include "log/logdocument.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>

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

void LogWindow::attach(LogDocument* document)
{
    detach();
    m_document = document;
    QTextDocument* text = document->textDocument();
    // The plain editor shows only a document laid out its own way.
    text->setDocumentLayout(new QPlainTextDocumentLayout(text));
    m_editor->setDocument(text);
    m_editor->setTextCursor(document->insertionPoint());
    auto follow = [this] {
        if (m_document)
            m_document->setInsertionPoint(m_editor->textCursor());
    };
    m_links = {
        connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, follow),
        connect(m_editor, &QPlainTextEdit::selectionChanged, this, follow),
        connect(document, &LogDocument::insertionPointMoved, this,
            [this] { m_editor->setTextCursor(m_document->insertionPoint()); }),
    };
}

void LogWindow::detach()
{
    for (const QMetaObject::Connection& link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    if (m_document)
        m_editor->setDocument(nullptr);
    m_document = nullptr;
}

void LogWindow::closeEvent(QCloseEvent* event)
{
    // The document lives on while the log is open; the program saves and ends it.
    event->ignore();
    hide();
    emit hiddenByUser();
}

} // namespace rira
