// The fixation log: an editable plain-text document with an insertion point, saved as plain text or
// OpenDocument text at a place the user chooses at the first save. It holds no widget: a LogWindow
// attached to it shows it and lets the analyst edit it, its cursor being the insertion point.
//
// Lines the program logs are tagged with a number, so that they can be found again (to be taken
// back, or to be placed after a recovery) wherever the analyst's own edits have moved them.
#pragma once

#include "log/logfile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextCursor;
class QTextDocument;
class QWidget;

namespace rira {

class Dialogs;
class OwnedFiles;

struct SaveResult {
    bool ok = false;
    bool cancelled = false; // the first save's dialog was cancelled
    QString error; // why the file could not be written
    QString path;
    // The file the document was meant for, left as it is because it is not the log's own (changed
    // by someone else since the last save, or never written by this log): the document went beside
    // it, to `path`. `why` says which.
    QString leftAlone;
    QString why;
    // An existing file that was not the log's own was replaced, as the analyst chose in the save dialog.
    bool replaced = false;
};

// A logged line taken out of the document, with where it stood.
struct RemovedLine {
    int paragraph = 0;
    QString text;
};

// What taking a logged line out did.
struct LineRemoval {
    std::optional<RemovedLine> removed; // the line, when it was taken out
    // Its mark is there but no paragraph near it holds the line as logged (the analyst rewrote
    // it): nothing was taken out.
    bool changed = false;
};

class LogDocument : public QObject {
    Q_OBJECT
public:
    // `dialogs` asks where the first save goes; `dialogParent` parents that dialog.
    LogDocument(Dialogs& dialogs, QWidget* dialogParent, QObject* parent = nullptr);
    ~LogDocument() override;

    // A new, empty document, insertion point at its start, no file yet.
    void BeginDocument();
    // Types `text` at the insertion point; a carriage return ends the paragraph. The text there is
    // never replaced or split: with a selection the text goes after it, and from inside a line the
    // insertion point first moves to the start of the next line.
    void InsertText(const QString& text);
    // Moves the insertion point down one paragraph where there is one.
    void AdvanceParagraph();
    // Writes the document to its file atomically; asks where (and in which format) at the first
    // save. A failed or cancelled save keeps the document and any earlier file intact.
    SaveResult SaveDocument();
    // Asks for a new place even when the document has one (used when the usual save failed).
    SaveResult SaveDocumentAs();
    // Drops the document.
    void QuitServer();
    // The record of the files the log owns, which every save checks and updates (by default one of
    // the document's own).
    void setOwnedFiles(OwnedFiles* files);

    // InsertText of a logged line (ending with a carriage return), tagged with `tag` (0 or more).
    void InsertLoggedLine(const QString& text, int tag);
    // Takes the line tagged `tag`, whose text was `text`, out of the document: the paragraph that
    // holds exactly that text, the tagged one or, when the analyst split it, one of the untagged
    // paragraphs beside it. Nothing is taken out when no paragraph carries the tag (the analyst
    // removed the line by hand) or when none holds the text (`changed`).
    LineRemoval RemoveLoggedLine(int tag, const QString& text);
    // Puts a removed line back as paragraph `paragraph` (or before the last paragraph when the
    // document has become shorter), tagged `tag`.
    void RestoreLoggedLine(const RemovedLine& line, int tag);
    // (tag, paragraph) of every tagged line in the document, in document order.
    std::vector<std::pair<int, int>> LoggedLineParagraphs() const;

    // A document as it was: its paragraphs, insertion point (a character position), file and tags
    // as (tag, paragraph). It counts as changed since its last save.
    void RestoreDocument(const QStringList& paragraphs, int cursor, const QString& path, LogFormat format,
        const std::vector<std::pair<int, int>>& tags);

    bool isOpen() const;
    bool isModified() const; // changed since the last successful save
    QString filePath() const; // "" before the first save
    LogFormat format() const;
    // The document's paragraphs joined by "\n".
    QString plainText() const;
    // The document's paragraphs, the last (empty) one awaiting the next line included.
    QStringList paragraphs() const;
    int cursorPosition() const;

    // The text, for an editor to show (its layout may be replaced by the editor's own).
    QTextDocument* textDocument() const;
    // Where the next line goes, with the selection the analyst made.
    QTextCursor insertionPoint() const;
    // The analyst moved the editor's cursor; ignored while the program itself changes the text.
    void setInsertionPoint(const QTextCursor& cursor);

signals:
    // The analyst changed the text (not the program's own insertions).
    void editedByAnalyst();
    // The program moved the insertion point; an editor showing the document follows it.
    void insertionPointMoved();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace rira
