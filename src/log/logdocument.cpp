#include "log/logdocument.h"

#include "log/continuedlog.h"
#include "log/durablefile.h"
#include "log/savepath.h"
#include "seams/dialogs.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace rira {

namespace {

    const std::vector<SaveFileType> kLogTypes {
        { QStringLiteral("Plain text (*.txt)"), QStringLiteral("txt") },
        { QStringLiteral("OpenDocument text (*.odt)"), QStringLiteral("odt") },
    };

    constexpr int kUntagged = -1; // a paragraph's user state when the program logged no line there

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
        QObject::connect(&text, &QTextDocument::contentsChanged, [this] { paragraphsMade = false; });
    }

    // The paragraphs' texts, read from the document once per change of it (a long log's text is
    // wanted by the journal and the save of every change).
    const QStringList& paragraphs() const
    {
        if (!paragraphsMade) {
            paragraphTexts.clear();
            paragraphTexts.reserve(text.blockCount());
            for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
                paragraphTexts.append(block.text());
            paragraphsMade = true;
        }
        return paragraphTexts;
    }

    Dialogs& dialogs;
    QWidget* dialogParent;
    OwnedFiles ownFiles;
    OwnedFiles* owned = &ownFiles;
    QTextDocument text;
    QTextCursor cursor { &text }; // the insertion point
    bool open = false;
    bool programEdit = false; // the program, not the analyst, is changing the text
    QString path;
    LogFormat format = LogFormat::PlainText;
    mutable QStringList paragraphTexts;
    mutable bool paragraphsMade = false;

    QTextDocument* document() { return &text; }
    const QTextDocument* document() const { return &text; }

    // Marks the program's own changes, and keeps them off the editor's undo history: the analyst's
    // Ctrl+Z in the log window takes back their own typing, never part of a logged line (logged
    // lines are taken back whole by Undo Last Log Line).
    class ProgramEdit {
    public:
        explicit ProgramEdit(Impl& impl)
            : m_impl(impl)
            , m_outer(impl.programEdit)
        {
            m_impl.programEdit = true;
        }
        ~ProgramEdit()
        {
            m_impl.programEdit = m_outer;
            if (!m_outer)
                m_impl.document()->clearUndoRedoStacks();
        }
        ProgramEdit(const ProgramEdit&) = delete;
        ProgramEdit& operator=(const ProgramEdit&) = delete;

    private:
        Impl& m_impl;
        bool m_outer;
    };

    // The lines that go to the file. The empty paragraph the insertion point stands in after the
    // last line written is where the next line will go, not a line of its own.
    QStringList fileLines() const
    {
        QStringList lines = paragraphs();
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    SaveResult write(const QString& target, LogFormat targetFormat, OwnedFiles::Replace replace)
    {
        const QStringList lines = fileLines();
        const QByteArray bytes
            = targetFormat == LogFormat::OpenDocument ? OpenDocumentBytes(lines) : PlainTextBytes(lines);
        // A name the system cannot write as given would be saved under another one.
        if (QFile::decodeName(QFile::encodeName(target)) != target)
            return failure(
                target, QStringLiteral("the name cannot be written in this system's file name encoding"));
        // Written beside the target and renamed over it at the end, so a failed save leaves any
        // earlier file as it was.
        const OwnedFiles::Standing before = owned->standing(target);
        FileWriteResult written = owned->write(target, bytes, replace);
        QString savedTo = target;
        SaveResult result;
        if (written.refusal != WriteRefusal::None) {
            // Not the log's own: both are kept, the log's text beside the other under a name that says so.
            result.leftAlone = target;
            result.why = written.error;
            savedTo = UnusedNameBeside(target, QStringLiteral("saved apart"));
            written = owned->write(savedTo, bytes);
        }
        if (!written.ok)
            return failure(savedTo, written.error);

        path = savedTo;
        result.replaced = result.leftAlone.isEmpty()
            && (before == OwnedFiles::Standing::NotOurs || before == OwnedFiles::Standing::ChangedSince);
        format = targetFormat;
        document()->setModified(false);
        result.ok = true;
        result.path = path;
        return result;
    }

    SaveResult saveAs()
    {
        const auto chosen
            = ChooseSavePath(dialogs, dialogParent, QStringLiteral("Save Fixation Log"), kLogTypes);
        if (!chosen) {
            SaveResult result;
            result.cancelled = true;
            return result;
        }
        // The save dialog asked before a file of that name is replaced.
        return write(chosen->path, chosen->type == 1 ? LogFormat::OpenDocument : LogFormat::PlainText,
            OwnedFiles::Replace::Confirmed);
    }

    QTextBlock taggedBlock(int tag) const
    {
        // Recent lines stand near the end.
        for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
            if (block.userState() == tag)
                return block;
        }
        return {};
    }

    void clear()
    {
        const ProgramEdit edit(*this);
        text.clear();
        cursor = QTextCursor(&text);
        document()->setModified(false);
        path.clear();
        format = LogFormat::PlainText;
    }
};

LogDocument::LogDocument(Dialogs& dialogs, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(dialogs, dialogParent))
{
    connect(d->document(), &QTextDocument::contentsChanged, this, [this] {
        if (d->open && !d->programEdit)
            emit editedByAnalyst();
    });
}

LogDocument::~LogDocument() = default;

void LogDocument::BeginDocument()
{
    d->clear();
    d->open = true;
    emit insertionPointMoved();
}

void LogDocument::InsertText(const QString& text)
{
    if (!d->open)
        return;
    const Impl::ProgramEdit edit(*d);
    // Typed where the analyst's cursor stands now, which may not be where the last line went.
    QTextCursor cursor = d->cursor;
    cursor.beginEditBlock();
    // What the analyst selected stays; the text goes after it.
    if (cursor.hasSelection())
        cursor.setPosition(cursor.selectionEnd());
    // A line is never split: from inside one, the text goes to the start of the next line.
    if (!cursor.atBlockStart() && !cursor.movePosition(QTextCursor::NextBlock)) {
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertBlock();
    }

    // Splitting a paragraph leaves its tag with the part before the split; the tag belongs to the
    // text that moves down, and the new lines carry none.
    const int firstBlock = cursor.blockNumber();
    const int carried = cursor.block().userState();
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
    for (QTextBlock block = d->document()->findBlockByNumber(firstBlock);
         block.isValid() && block != cursor.block(); block = block.next())
        block.setUserState(kUntagged);
    cursor.block().setUserState(carried);
    cursor.endEditBlock();
    d->cursor = cursor;
    emit insertionPointMoved();
}

void LogDocument::AdvanceParagraph()
{
    if (!d->open)
        return;
    // At the last paragraph the move fails and the cursor stays.
    if (d->cursor.movePosition(QTextCursor::NextBlock))
        emit insertionPointMoved();
}

void LogDocument::InsertLoggedLine(const QString& text, int tag)
{
    if (!d->open)
        return;
    InsertText(text);
    QTextBlock line = d->cursor.block().previous();
    if (line.isValid())
        line.setUserState(tag);
}

LineRemoval LogDocument::RemoveLoggedLine(int tag, const QString& text)
{
    QTextBlock tagged = d->taggedBlock(tag);
    if (!d->open || !tagged.isValid())
        return {};
    // A paragraph split by the analyst keeps its mark on the first part, wherever the line went;
    // the line is looked for among the unmarked paragraphs around the mark, nearest first.
    QTextBlock block;
    if (tagged.text() == text) {
        block = tagged;
    } else {
        QTextBlock down = tagged.next();
        QTextBlock up = tagged.previous();
        const auto unmarked = [](const QTextBlock& b) { return b.isValid() && b.userState() == kUntagged; };
        while (!block.isValid() && (unmarked(down) || unmarked(up))) {
            if (unmarked(down)) {
                if (down.text() == text)
                    block = down;
                down = down.next();
            }
            if (!block.isValid() && unmarked(up)) {
                if (up.text() == text)
                    block = up;
                up = up.previous();
            }
        }
        if (!block.isValid())
            return { std::nullopt, true };
        tagged.setUserState(kUntagged);
        block.setUserState(tag);
    }
    const Impl::ProgramEdit edit(*d);
    RemovedLine removed { block.blockNumber(), block.text() };

    // The line goes with the paragraph end before it (or, first in the document, after it); which
    // neighbour keeps its place in Qt's blocks is not to be relied on, so their tags are set again.
    const QTextBlock before = block.previous();
    const QTextBlock after = block.next();
    const int beforeTag = before.isValid() ? before.userState() : kUntagged;
    const int afterTag = after.isValid() ? after.userState() : kUntagged;
    QTextCursor cursor(d->document());
    if (before.isValid()) {
        cursor.setPosition(block.position() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else if (after.isValid()) {
        cursor.setPosition(block.position());
        cursor.setPosition(after.position(), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(block.position());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    if (before.isValid()) {
        QTextBlock b = d->document()->findBlockByNumber(removed.paragraph - 1);
        b.setUserState(beforeTag);
        if (b.next().isValid() && after.isValid())
            b.next().setUserState(afterTag);
    } else {
        d->document()->firstBlock().setUserState(after.isValid() ? afterTag : kUntagged);
    }
    return { removed, false };
}

void LogDocument::RestoreLoggedLine(const RemovedLine& line, int tag)
{
    if (!d->open)
        return;
    const Impl::ProgramEdit edit(*d);
    QTextDocument* document = d->document();
    const int paragraph = std::clamp(line.paragraph, 0, document->blockCount() - 1);
    QTextCursor cursor(document);
    if (paragraph > 0) {
        // A new paragraph after the one before: no existing paragraph is split.
        QTextBlock before = document->findBlockByNumber(paragraph - 1);
        const int beforeTag = before.userState();
        cursor.setPosition(before.position() + before.length() - 1);
        cursor.insertBlock();
        cursor.insertText(line.text);
        before = document->findBlockByNumber(paragraph - 1);
        before.setUserState(beforeTag);
    } else {
        QTextBlock first = document->firstBlock();
        const int firstTag = first.userState();
        cursor.setPosition(0);
        cursor.insertText(line.text);
        cursor.insertBlock();
        document->findBlockByNumber(1).setUserState(firstTag);
    }
    document->findBlockByNumber(paragraph).setUserState(tag);
}

std::vector<std::pair<int, int>> LogDocument::LoggedLineParagraphs() const
{
    std::vector<std::pair<int, int>> tags;
    int number = 0;
    for (QTextBlock block = d->document()->begin(); block.isValid(); block = block.next(), ++number) {
        if (block.userState() != kUntagged)
            tags.emplace_back(block.userState(), number);
    }
    return tags;
}

void LogDocument::RestoreDocument(const QStringList& paragraphs, int cursorPosition, const QString& path,
    LogFormat format, const std::vector<std::pair<int, int>>& tags)
{
    d->clear();
    d->open = true;
    const Impl::ProgramEdit edit(*d);
    QTextCursor cursor(d->document());
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(paragraphs[i]);
    }
    cursor.endEditBlock();
    for (const auto& [tag, paragraph] : tags) {
        QTextBlock block = d->document()->findBlockByNumber(paragraph);
        if (block.isValid())
            block.setUserState(tag);
    }
    cursor.setPosition(std::clamp(cursorPosition, 0, d->document()->characterCount() - 1));
    d->cursor = cursor;
    d->path = path;
    d->format = format;
    d->document()->setModified(true);
    emit insertionPointMoved();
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
    return d->write(d->path, d->format, OwnedFiles::Replace::IfOurs);
}

void LogDocument::setOwnedFiles(OwnedFiles* files)
{
    d->owned = files ? files : &d->ownFiles;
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

void LogDocument::QuitServer()
{
    d->clear();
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
    return paragraphs().join(QLatin1Char('\n'));
}

QStringList LogDocument::paragraphs() const
{
    return d->paragraphs();
}

int LogDocument::cursorPosition() const
{
    return d->cursor.position();
}

QTextDocument* LogDocument::textDocument() const
{
    return &d->text;
}

QTextCursor LogDocument::insertionPoint() const
{
    return d->cursor;
}

void LogDocument::setInsertionPoint(const QTextCursor& cursor)
{
    if (d->programEdit || cursor.document() != &d->text)
        return;
    d->cursor = cursor;
}

} // namespace rira
