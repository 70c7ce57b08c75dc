// The fixation log's whole life: starting it at the first logged line, each line logged, the end of
// the last one (End Fixation, logsession_end.cpp), the recovery journal written after every change,
// Undo and Redo of logged lines and ends, the saves (the first, Save Log, the save at closing, Save
// Elsewhere), the CSV export, recovery of the logs of viewers that ended without closing theirs, and
// the save at the end of the desktop session.
//
// It holds no widget: it asks through the Dialogs seam and tells its listeners what changed. The
// window forwards clicks to it and shows what it is told; a LogWindow shows its document.
#pragma once

#include "log/candidatedecisions.h"
#include "log/continuedlog.h"
#include "log/csvwriter.h"
#include "log/durablefile.h"
#include "log/journal.h"
#include "log/journalstore.h"
#include "log/loggedlines.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace rira {

class Dialogs;
class LogDocument;
struct LogEntry;
struct LogEndSource;
struct LogEntrySource;
struct SaveResult;

class LogSession : public QObject {
    Q_OBJECT
public:
    // `dialogs` asks (parented to `dialogParent`); the journals live in `journalFolder`.
    LogSession(
        Dialogs& dialogs, QWidget* dialogParent, const QString& journalFolder, QObject* parent = nullptr);
    ~LogSession() override;

    bool isOpen() const { return m_open; }
    // The log's document (always the same object; empty while no log is open).
    LogDocument& document() const { return *m_document; }
    const LoggedLines& loggedLines() const { return m_lines; }
    bool canUndo() const { return m_open && m_lines.canUndo(); }
    bool canRedo() const { return m_open && m_lines.canRedo(); }
    // Every logged line is in the journal on disk.
    bool isSafe() const { return m_safe; }
    // This viewer's journal; "" while none is written.
    QString journalPath() const;
    QString journalFolder() const;

    // Log Data: the line of these fields and its values. The first line starts the log (its header
    // names the source's files), saves it (asking where) and asks for it to be shown.
    void writeLine(const LogEntrySource& source);
    // End Fixation: the most recently logged line ends at the frame shown, with the record shown then
    // and its distance to the line's post; pressed again, it moves that end. One step of Undo / Redo.
    // Refused, with the reason in the status and nothing changed, when no line is logged, no video is
    // open, the line was logged on another video or without a frame, or the frame lies before the
    // line's own. Only the structured lines change (journal, CSV, measures), never the document.
    void endFixation(const LogEndSource& source);
    // Save Log.
    void save();
    // Saves and closes the log; when it cannot be saved the analyst chooses another place or
    // discards it (a copy of its text is kept beside the journals).
    void close();
    // A track was loaded: the log is closed, unless it is a recovered log of that very track (for a
    // continued log, a track of the same file name).
    void trackLoaded(const QString& dataFile);
    // Takes back the last step: an End Fixation (the line gets back its end before, or none), else the
    // last logged line (its text and values); Redo puts it back. A line the analyst rewrote in the log
    // window is left as it is, and the status says so.
    void undo();
    void redo();
    // Asks for a file and writes the logged lines' values there as CSV.
    void exportCsv();
    // Offers back the logs of viewers that ended without closing them, one after the other; the
    // first one recovered is opened, the others wait for the next start. A recovered log is saved
    // to its file only when the file is still as the journal last saw it (or holds the same text);
    // otherwise it goes beside it under a new name that says "recovered", and a message says so.
    // The old journal stays, locked by this viewer, until this viewer's own journal is written.
    // A journal of a newer version is left where it is.
    void offerRecovery();
    // The desktop session ends: saves the log when it has a file, asking nothing; otherwise (or when
    // the save fails) keeps the journal for the next start. Returns whether the log is closed.
    bool endSession();

    // The candidates pass (logsession_candidates.cpp): the tracker's fixations, each scored on a
    // sign post or rejected. A decision is in the journal before the call returns, as a logged line
    // is, and every save writes the decisions to "<document>.candidates.csv" (candidatedecisions.h),
    // once there is one; Continue Log reads them back from there. Undo and Redo take decisions back
    // and put them back in the one history of the log's steps.
    //
    // Scores the candidate `start.candidateId`: its line is logged exactly as writeLine(start) logs
    // it (the document's line the same, byte for byte; its values the same but for the candidate's
    // id), ended exactly as endFixation(end) ends it, and the candidate is decided Scored on the sign
    // post of `start.fields`, all one step of Undo. With no log open, it opens one first, as the first
    // Log Data does. Refused (false, nothing changed, the reason in the status) when the id is empty
    // or already decided, no sign post is chosen, or End Fixation would refuse that end.
    bool scoreCandidate(const LogEntrySource& start, const LogEndSource& end);
    // Decides the candidate Rejected, one step of Undo; nothing goes into the document or its CSV.
    // Refused (false, nothing changed) when the id is empty or already decided.
    // With no log open, the first decision opens one for `videoFile` and `dataFile`, as the first
    // Log Data does (a scoring opens it for its own line's files).
    bool rejectCandidate(
        const QString& candidateId, const QString& videoFile = {}, const QString& dataFile = {});
    // The decisions in the order taken (those taken back by Undo removed).
    const std::vector<CandidateDecision>& candidateDecisions() const { return m_lines.decisions(); }

    // Keep CSV Beside Log (on unless turned off): every save of the log document also writes its
    // lines' values, as the export does, to "<log name>.csv" beside it (logsession_continue.cpp).
    void setKeepCsvBeside(bool on) { m_keepCsvBeside = on; }
    bool keepsCsvBeside() const { return m_keepCsvBeside; }
    // Continue Log: the CSV log chosen, written by this program for the loaded video and track,
    // goes on as the open log. Its lines come back as logged lines (the ones before it stay when
    // Undo takes back what is logged after them); the document is the log document beside the CSV
    // (same name, .txt or .odt) or, for a lone CSV, the one Log Data would have written, whose place
    // the first save asks. Every save then writes the document and the CSV it came from. A damaged
    // CSV, or one of another video or track, is refused naming why and nothing changes; an open log
    // is saved and closed first (asking before, when it has lines not in its file). Returns whether
    // the log was continued.
    bool continueLog(const LogContinuation& continuation);

signals:
    // The log was opened (first line or recovery) or closed.
    void openChanged(bool open);
    // The logged lines changed (a line logged, taken back, put back, the log opened or closed).
    void linesChanged();
    // Whether every logged line is safe on disk (the journal could be written).
    void safetyChanged(bool safe);
    // A line for the status bar.
    void status(const QString& text);
    // The log should be shown to the analyst (its first line, a recovery).
    void showRequested();
    // The candidates' decisions changed (one taken, taken back, put back, the log opened or closed).
    void decisionsChanged();

private:
    void start(const QString& videoFile, const QString& dataFile);
    void finish();
    bool writeJournal();
    void persistChange();
    // The journal and the first save of a log just opened (asking where to save it), as the first
    // Log Data makes them.
    void persistFirstChange();
    // One change to the log: opens it for these files first when none is open, makes the change, then
    // writes the journal and the saves (persistFirstChange for a log just opened, else persistChange).
    void changeLog(const QString& videoFile, const QString& dataFile, const std::function<void()>& change);
    void onEditedByAnalyst();
    void undoEnd();
    void redoEnd();
    void undoDecision();
    void redoDecision();
    // Why End Fixation refuses `source` as the end of `entry`; "" when it does not.
    static QString whyNoEnd(const LogEntry& entry, const LogEndSource& source);
    // Writes the decisions to the file of the document just saved at `documentPath` (a free name
    // beside it when that file is not the log's own), and to decisionsWithCsvPath; removes the log's
    // own files when none is left.
    // Returns why they could not be written, naming the file ("" when they were).
    QString writeDecisions(const QString& documentPath);
    // Where the decisions also go when the CSV the log goes on writing has a name that does not lead
    // to the document (saved apart, or a lone CSV continued): where Continue Log looks for a lone
    // CSV's, "<its name>.txt.candidates.csv" beside it; "" when they go beside the document alone.
    QString decisionsWithCsvPath(const QString& documentPath) const;
    // Removes the log's own decisions file at `path` (none left); returns why not, naming it.
    QString removeOwnDecisions(const QString& path);
    // The decisions file of the document at `documentPath`.
    QString decisionsPathFor(const QString& documentPath) const;
    bool reportSave(const SaveResult& result);
    // Saves the document (asking where when `elsewhere`), noting the file it leaves for the journal.
    SaveResult saveDocument(bool elsewhere = false);
    void dropAdopted();
    void discardKeepingCopy();
    bool offerJournal(OrphanJournal& orphan);
    void adopt(OrphanJournal& orphan, const Journal& journal);
    void setSafe(bool safe);
    // Writes the lines' values beside the document just saved at `documentPath` and to the CSV the
    // log was continued from; returns why they could not be, naming the files ("" when written). A
    // CSV that is not the log's own is left as it is and the values go to a free name, said so.
    QString writeValues(const QString& documentPath);
    // Writes one CSV of the log's values; when `path` is not the log's own, writes them to a free name
    // instead (`apart` gives it), says so and returns that name in `writtenTo`.
    FileWriteResult writeValuesTo(
        const QString& path, const QByteArray& bytes, const QString& apart, QString* writtenTo);
    // Tells the analyst that a file was left as it is and where the log's version went instead.
    void tellLeftAlone(const QString& leftAlone, const QString& why, const QString& instead);
    // After a recovery: takes on as the log's own the files the journal names that are still as the
    // log left them (or hold exactly what it would write now).
    void reclaimFiles(const Journal& journal, const QString& document);
    // Says (and, unless `quietly`, shows) that the values were not written, and why.
    void warnValuesNotWritten(bool quietly = false);
    // Closing: values that could not be written are written elsewhere, or left knowingly.
    void keepValuesBeforeClosing();
    // Closing: decisions that could not be written are written elsewhere or, when the analyst does
    // not choose a place, kept as a copy beside the journals. Returns false when even that copy could
    // not be written: then the journal, which holds them, must stay.
    bool keepDecisionsBeforeClosing();
    // Why the last save's values or decisions could not be written; "" when they were.
    QString notWritten() const;
    void say(const QString& text) { emit status(text); }

    Dialogs& m_dialogs;
    QWidget* m_dialogParent;
    std::unique_ptr<LogDocument> m_document;
    LoggedLines m_lines;
    JournalStore m_journal;
    bool m_open = false;
    bool m_safe = true;
    QTimer* m_journalTimer = nullptr; // writes the journal a second after the analyst stops typing
    qint64 m_editsPendingSince
        = -1; // when (ms since the epoch) the oldest edit not yet in the journal was made
    QString m_recoveredDataFile; // the track a recovered log goes on with; "" otherwise
    std::optional<FileIdentity> m_saved; // the log's file as its last save left it
    LogCsvRowCache m_continuedRows; // the rows of the CSV the log was continued from, as last made
    LogCsvRowCache m_besideRows; // the rows of the CSV beside the document, as last made
    // The recovered journal, held under its lock until this viewer's own journal is written.
    std::optional<OrphanJournal> m_adopted;
    bool m_keepCsvBeside = true;
    QString m_continuedCsv; // the CSV log this log was continued from; "" otherwise
    CsvLayout m_csvLayout; // its columns as its file holds them (another program's added ones too)
    // Every file the log writes, as its last write left it, each held under a lock beside it.
    OwnedFiles m_owned { true };
    // The CSV kept beside the document when "<name>.csv" is not the log's own ("" for that one), and
    // the document it was chosen for.
    QString m_valuesFile;
    QString m_valuesFileFor;
    QString m_valuesError; // why the last save's values could not be written; "" when they were
    QString m_decisionsError; // why the last save's decisions could not be written; "" when they were
    // The decisions' file when "<document>.candidates.csv" is not the log's own ("" for that one),
    // and the document it was chosen for.
    QString m_decisionsFile;
    QString m_decisionsFileFor;
};

} // namespace rira
