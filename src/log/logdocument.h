// The fixation log: an editable plain-text document in a window of its own, hidden until shown,
// saved as plain text or OpenDocument text at a place the user chooses at the first save.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace rira {

class Dialogs;
class LogWindow;

enum class LogFormat { PlainText, OpenDocument };

struct SaveResult {
    bool ok = false;
    bool cancelled = false; // the first save's dialog was cancelled
    QString error; // why the file could not be written
    QString path;
};

class LogDocument : public QObject {
    Q_OBJECT
public:
    // `dialogs` asks where the first save goes; `dialogParent` parents that dialog.
    LogDocument(Dialogs& dialogs, QWidget* dialogParent, QObject* parent = nullptr);
    ~LogDocument() override;

    // A new, empty document, insertion point at its start, window hidden, no file yet.
    void BeginDocument();
    // Types `text` at the insertion point; a carriage return ends the paragraph.
    void InsertText(const QString& text);
    // Moves the insertion point down one paragraph where there is one.
    void AdvanceParagraph();
    // Writes the document to its file atomically; asks where (and in which format) at the first
    // save. A failed or cancelled save keeps the document and any earlier file intact.
    SaveResult SaveDocument();
    // Asks for a new place even when the document has one (used when the usual save failed).
    SaveResult SaveDocumentAs();
    // Shows the log window.
    void ShowServer();
    // Closes the log window and drops the document.
    void QuitServer();

    bool isOpen() const;
    bool isModified() const; // changed since the last successful save
    QString filePath() const; // "" before the first save
    LogFormat format() const;
    // The document's paragraphs joined by "\n".
    QString plainText() const;
    LogWindow* window() const;

signals:
    // The user closed the log window; the document stays open.
    void windowHidden();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace rira
