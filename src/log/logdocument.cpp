#include "log/logdocument.h"

#include "log/logfile.h"
#include "log/logwindow.h"
#include "seams/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QFile>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace rira {

namespace {

    const QString kPlainTextFilter = QStringLiteral("Plain text (*.txt)");
    const QString kOpenDocumentFilter = QStringLiteral("OpenDocument text (*.odt)");

    struct Destination {
        QString path;
        LogFormat format;
    };

    // The format a chosen file is written in: its extension when it has a known one, else the filter
    // picked in the dialog, whose extension is then added.
    Destination destinationOf(const QString& chosen, const QString& selectedFilter)
    {
        const QString suffix = QFileInfo(chosen).suffix().toLower();
        if (suffix == QLatin1String("txt"))
            return { chosen, LogFormat::PlainText };
        if (suffix == QLatin1String("odt"))
            return { chosen, LogFormat::OpenDocument };
        if (selectedFilter.contains(QLatin1String("*.odt")))
            return { chosen + QStringLiteral(".odt"), LogFormat::OpenDocument };
        return { chosen + QStringLiteral(".txt"), LogFormat::PlainText };
    }

    SaveResult failure(const QString& path, const QString& reason)
    {
        SaveResult result;
        result.path = path;
        result.error = QStringLiteral("The fixation log could not be saved to \"%1\": %2.")
                           .arg(QDir::toNativeSeparators(path), reason);
        return result;
    }

} // namespace

struct LogDocument::Impl {
    Impl(Dialogs& dialogs, QWidget* dialogParent)
        : dialogs(dialogs)
        , dialogParent(dialogParent)
    {
    }

    Dialogs& dialogs;
    QWidget* dialogParent;
    std::unique_ptr<LogWindow> window = std::make_unique<LogWindow>();
    bool open = false;
    QString path;
    LogFormat format = LogFormat::PlainText;

    QPlainTextEdit* editor() const { return window->editor(); }
    QTextDocument* document() const { return editor()->document(); }

    // The lines that go to the file. The empty paragraph the insertion point stands in after the
    // last line written is where the next line will go, not a line of its own.
    QStringList paragraphs() const
    {
        QStringList lines;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            lines.append(block.text());
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    SaveResult write(const Destination& destination)
    {
        const QStringList lines = paragraphs();
        const QByteArray bytes = destination.format == LogFormat::OpenDocument ? OpenDocumentBytes(lines)
                                                                               : PlainTextBytes(lines);
        // A name the system cannot write as given would be saved under another one.
        if (QFile::decodeName(QFile::encodeName(destination.path)) != destination.path)
            return failure(destination.path, QStringLiteral("the name cannot be written in this system's file name encoding"));
        // Written beside the target and renamed over it at the end, so a failed save leaves any
        // earlier file as it was.
        QSaveFile file(destination.path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return failure(destination.path, file.errorString());
        // Unbuffered, and written until every byte is in: with a buffer QSaveFile renames the file
        // over the target even when its last flush wrote only part of it (a full disk), and the log
        // would be cut short. A write that takes part of the bytes is followed by one that says why
        // it takes no more.
        for (qint64 done = 0; done < bytes.size();) {
            const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
            if (n <= 0) {
                const QString reason = file.errorString();
                file.cancelWriting();
                return failure(destination.path, reason);
            }
            done += n;
        }
        if (!file.commit())
            return failure(destination.path, file.errorString());

        path = destination.path;
        format = destination.format;
        document()->setModified(false);
        SaveResult result;
        result.ok = true;
        result.path = path;
        return result;
    }

    SaveResult saveAs()
    {
        QString selectedFilter;
        const QString chosen = dialogs.saveFile(dialogParent, QStringLiteral("Save Fixation Log"),
            kPlainTextFilter + QStringLiteral(";;") + kOpenDocumentFilter, &selectedFilter);
        if (chosen.isEmpty()) {
            SaveResult result;
            result.cancelled = true;
            return result;
        }
        return write(destinationOf(chosen, selectedFilter));
    }
};

LogDocument::LogDocument(Dialogs& dialogs, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(dialogs, dialogParent))
{
    connect(d->window.get(), &LogWindow::hiddenByUser, this, &LogDocument::windowHidden);
}

LogDocument::~LogDocument() = default;

void LogDocument::BeginDocument()
{
    d->window->hide();
    d->editor()->clear();
    d->document()->clearUndoRedoStacks();
    d->document()->setModified(false);
    d->editor()->moveCursor(QTextCursor::Start);
    d->path.clear();
    d->format = LogFormat::PlainText;
    d->open = true;
}

void LogDocument::InsertText(const QString& text)
{
    if (!d->open)
        return;
    // Typed where the analyst's cursor stands now, which may not be where the last line went.
    QTextCursor cursor = d->editor()->textCursor();
    cursor.beginEditBlock();
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normalized.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList pieces = normalized.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        if (!pieces[i].isEmpty())
            cursor.insertText(pieces[i]);
    }
    cursor.endEditBlock();
    d->editor()->setTextCursor(cursor);
}

void LogDocument::AdvanceParagraph()
{
    if (!d->open)
        return;
    QTextCursor cursor = d->editor()->textCursor();
    // At the last paragraph the move fails and the cursor stays.
    if (cursor.movePosition(QTextCursor::NextBlock))
        d->editor()->setTextCursor(cursor);
}

SaveResult LogDocument::SaveDocument()
{
    if (!d->open) {
        SaveResult result;
        result.error = QStringLiteral("No fixation log is open.");
        return result;
    }
    if (d->path.isEmpty())
        return d->saveAs();
    return d->write({ d->path, d->format });
}

SaveResult LogDocument::SaveDocumentAs()
{
    if (!d->open) {
        SaveResult result;
        result.error = QStringLiteral("No fixation log is open.");
        return result;
    }
    return d->saveAs();
}

void LogDocument::ShowServer()
{
    d->window->show();
    d->window->raise();
    d->window->activateWindow();
}

void LogDocument::QuitServer()
{
    d->window->hide();
    d->editor()->clear();
    d->document()->clearUndoRedoStacks();
    d->document()->setModified(false);
    d->path.clear();
    d->format = LogFormat::PlainText;
    d->open = false;
}

bool LogDocument::isOpen() const
{
    return d->open;
}

bool LogDocument::isModified() const
{
    return d->open && d->document()->isModified();
}

QString LogDocument::filePath() const
{
    return d->path;
}

LogFormat LogDocument::format() const
{
    return d->format;
}

QString LogDocument::plainText() const
{
    QStringList lines;
    for (QTextBlock block = d->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines.join(QLatin1Char('\n'));
}

LogWindow* LogDocument::window() const
{
    return d->window.get();
}

} // namespace rira
