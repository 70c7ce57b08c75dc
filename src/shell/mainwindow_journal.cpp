// The durable fixation log: the recovery journal written after every change, recovery of the logs of
// viewers that ended without closing them, Undo / Redo of logged lines, the CSV export, and the save
// at the end of the desktop session.
#include "mainwindow.h"

#include "log/csvwriter.h"
#include "log/durablefile.h"
#include "log/journal.h"
#include "log/logdocument.h"
#include "log/logfile.h"
#include "log/logwindow.h"
#include "log/savepath.h"
#include "seams/dialogs.h"
#include "video/mediaplayer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace rira {

namespace {

    // The journal follows the analyst's typing in the log window this long after it stops...
    constexpr int kJournalQuietMs = 1000;
    // ...and at least this often while it goes on.
    constexpr int kLongestUnjournaledTypingMs = 5000;
    // After a failed write, the journal is tried again this soon even when nothing changes.
    constexpr int kJournalRetryMs = 5000;

    // For texts shown to the user only: on Windows C:/logs/a.txt reads C:\logs\a.txt. Paths that
    // go to file calls stay as they are.
    QString native(const QString& path) { return QDir::toNativeSeparators(path); }

    // The lines a saved file of these paragraphs holds (the empty paragraph awaiting the next line is
    // none of them).
    QStringList fileLinesOf(QStringList paragraphs)
    {
        // At most one empty paragraph goes, so blank lines the analyst left stay: "a", "", ""
        // becomes "a", "". The list is passed by value, and the caller's own is not changed.
        if (!paragraphs.isEmpty() && paragraphs.last().isEmpty())
            paragraphs.removeLast();
        return paragraphs;
    }

    // Builds the phrase the recovery questions put in their text, such as: an unsaved fixation
    // log: 3 logged lines, the last logged at a given time.
    QString describeJournal(const Journal& journal)
    {
        const QString log = journal.filePath.isEmpty()
            ? QStringLiteral("an unsaved fixation log")
            : QStringLiteral("the fixation log \"%1\"").arg(native(journal.filePath));
        // Starts out invalid, which Qt orders before any valid time, so the first valid time
        // replaces it. The latest time counts, not that of the last line in the list; if no line
        // has a valid time, the phrase leaves the time out.
        QDateTime last;
        for (const JournalLine& line : journal.lines)
            last = std::max(last, line.entry.loggedAt);
        const auto count = static_cast<int>(journal.lines.size());
        QString lines = count == 1 ? QStringLiteral("1 logged line") : QStringLiteral("%1 logged lines").arg(count);
        if (last.isValid())
            lines += QStringLiteral(", the last logged at %1").arg(last.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return log + QStringLiteral(": ") + lines;
    }

} // namespace

// Needs mnuEdit and mnuFile with its separator. It also makes the journal store and its timer, so
// it must run before anything that writes, offers or removes a journal.
void frmMediaViewer::buildLogActions()
{
    mnuUndoLogLine = mnuEdit->addAction(tr("&Undo Last Log Line"));
    mnuUndoLogLine->setObjectName(QStringLiteral("mnuUndoLogLine"));
    // A text box with the focus keeps Ctrl+Z for its own undo (it claims the key before any
    // shortcut), so this acts only when the focus is elsewhere.
    mnuUndoLogLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuRedoLogLine = mnuEdit->addAction(tr("&Redo"));
    mnuRedoLogLine->setObjectName(QStringLiteral("mnuRedoLogLine"));
    mnuRedoLogLine->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

    mnuExportCsv = new QAction(tr("&Export Log as CSV..."), this);
    mnuExportCsv->setObjectName(QStringLiteral("mnuExportCsv"));
    mnuExportCsv->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuFile->insertAction(findChild<QAction*>(QStringLiteral("mnuSeperator")), mnuExportCsv);

    connect(mnuUndoLogLine, &QAction::triggered, this, &frmMediaViewer::onUndoLogLine);
    connect(mnuRedoLogLine, &QAction::triggered, this, &frmMediaViewer::onRedoLogLine);
    connect(mnuExportCsv, &QAction::triggered, this, &frmMediaViewer::onExportCsv);

    m_journal = std::make_unique<JournalStore>(QDir(m_dataFolder).filePath(QStringLiteral("recovery")));
    m_journalTimer = new QTimer(this);
    m_journalTimer->setObjectName(QStringLiteral("journalTimer"));
    // One timer serves both the pause in typing and the retry after a failed write. Starting it
    // again while it runs restarts the wait, which is what puts the write off while typing goes
    // on.
    m_journalTimer->setSingleShot(true);
    connect(m_journalTimer, &QTimer::timeout, this, &frmMediaViewer::writeJournal);

    m_journalWarning = new QLabel(tr("Logged lines NOT yet safe on disk"), this);
    m_journalWarning->setObjectName(QStringLiteral("journalWarning"));
    m_journalWarning->setStyleSheet(QStringLiteral("QLabel { color: white; background: #b00020; padding: 0 6px; }"));
    // A permanent widget is not covered by passing status messages, so the warning stays in sight
    // until a journal write succeeds.
    statusBar()->addPermanentWidget(m_journalWarning);
    m_journalWarning->hide();
    updateLogActions();
}

// Reads the open flag and the undo and redo stacks afresh, so it has to be called after each
// change to either of them.
void frmMediaViewer::updateLogActions()
{
    const bool open = m_state.blnLogOpen;
    mnuUndoLogLine->setEnabled(open && m_loggedLines.canUndo());
    mnuRedoLogLine->setEnabled(open && m_loggedLines.canRedo());
    mnuExportCsv->setEnabled(open);
}

// Returns true when the journal holds the log as it stands now, and also when no log is open and
// nothing needs writing. adoptJournal relies on this result before it removes the old journal, so
// a failed write must never return true.
bool frmMediaViewer::writeJournal()
{
    // This write covers all edits made so far, so the waiting timer and the mark of the first
    // pending edit are both cleared. A later edit then starts a new wait.
    m_journalTimer->stop();
    m_editsPendingSince = -1;
    if (!m_state.blnLogOpen)
        return true;
    const LogDocument& log = *m_state.objLogApp;
    Journal journal;
    journal.viewerPid = QCoreApplication::applicationPid();
    journal.writtenAt = QDateTime::currentDateTime();
    journal.videoFile = m_loggedLines.videoFile();
    journal.dataFile = m_loggedLines.dataFile();
    journal.filePath = log.filePath();
    journal.fileFormat = log.format();
    journal.cursor = log.cursorPosition();
    journal.paragraphs = log.paragraphs();
    // The paragraphs of the logged lines are asked of the document at each write, because the
    // analyst can edit the text between two writes.
    const FileWriteResult written
        = m_journal->write(JournalBytes(journal, m_loggedLines.journalLines(log.LoggedLineParagraphs())));
    if (!written.ok) {
        m_journalWarning->show();
        setStatus(tr("NOT yet safe: the recovery journal could not be written in %1 (%2). Every line stays in the "
                     "log window; the journal is written again with the next change.")
                      .arg(native(m_journal->folder()), written.error));
        // The timer leads back into this method, so a failing write is tried about every 5 seconds
        // until one succeeds or the log is closed. A new change brings the next try forward.
        m_journalTimer->start(kJournalRetryMs);
        return false;
    }
    // The message comes only when the warning was up, so ordinary writes leave the status text
    // alone.
    if (m_journalWarning->isVisible()) {
        m_journalWarning->hide();
        setStatus(tr("The recovery journal is written again: every logged line is safe on disk."));
    }
    return true;
}

// The journal is written first, so a failed save of the log file still leaves the change on disk.
// A log that has no file yet stops after the journal and is not saved here.
void frmMediaViewer::persistLogChange()
{
    const bool journaled = writeJournal();
    if (!m_state.blnLogOpen || m_state.objLogApp->filePath().isEmpty())
        return;
    const SaveResult saved = m_state.objLogApp->SaveDocument();
    if (saved.ok)
        return;
    // Replaces any text writeJournal has just set, so the analyst reads one message that covers
    // both writes.
    if (journaled)
        setStatus(tr("The log file could not be saved; the lines are safe in the recovery journal. %1").arg(saved.error));
    else
        setStatus(tr("NOT yet safe: neither the recovery journal nor the log file could be written. %1").arg(saved.error));
}

// Called at each edit. With an edit every 400 ms the quiet timer never runs out; the edit at 4800
// ms still restarts it, and the one at 5200 ms is past the 5000 ms limit and writes at once. A
// pause of 1000 ms writes through the timer.
void frmMediaViewer::onLogEditedByAnalyst()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // -1 means no edit is waiting; otherwise this holds the time of the first edit since the last
    // write, and later edits must not move it.
    if (m_editsPendingSince < 0)
        m_editsPendingSince = now;
    if (now - m_editsPendingSince >= kLongestUnjournaledTypingMs)
        writeJournal();
    else
        m_journalTimer->start(kJournalQuietMs);
}

// The values leave m_loggedLines, the text leaves the document, and both go on the redo stack as a
// pair, so that Redo can put back what was taken.
void frmMediaViewer::onUndoLogLine()
{
    if (!m_state.blnLogOpen || !m_loggedLines.canUndo()) {
        setStatus(tr("No logged line to take back; the header lines stay."));
        return;
    }
    LoggedLines::Line line = m_loggedLines.takeLast();
    // The text is found by its tag, not by its position. The result is empty when the analyst has
    // already deleted that text; the values are still taken back.
    const std::optional<RemovedLine> removed = m_state.objLogApp->RemoveLoggedLine(line.tag);
    m_loggedLines.pushUndone({ std::move(line), removed });
    persistLogChange();
    updateLogActions();
    if (removed)
        setStatus(tr("Removed the last logged line (line %1 of the log): %2").arg(removed->paragraph + 1).arg(removed->text));
    else
        setStatus(tr("Took back the last logged line; its text had already been deleted in the log window."));
}

// The reverse of onUndoLogLine. Text is restored only if the undo removed some; otherwise just the
// values return, and the document stays as the analyst left it.
void frmMediaViewer::onRedoLogLine()
{
    if (!m_state.blnLogOpen || !m_loggedLines.canRedo())
        return;
    LoggedLines::Undone undone = m_loggedLines.takeUndone();
    if (undone.text)
        m_state.objLogApp->RestoreLoggedLine(*undone.text, undone.line.tag);
    // The line is moved away here, so its tag has to be used before this. undone.text is not moved
    // and still serves the status message.
    m_loggedLines.putBack(std::move(undone.line));
    persistLogChange();
    updateLogActions();
    if (undone.text)
        setStatus(tr("Put back the logged line (line %1 of the log): %2").arg(undone.text->paragraph + 1).arg(undone.text->text));
    else
        setStatus(tr("Put back the values of the last line taken back."));
}

// The CSV is made from the values kept in m_loggedLines, not from the text in the log window.
// Lines taken back by Undo are no longer among them.
void frmMediaViewer::onExportCsv()
{
    if (!m_state.blnLogOpen) {
        setStatus(tr("No fixation log is open; there is nothing to export."));
        return;
    }
    const auto chosen = ChooseSavePath(
        m_dialogs, this, tr("Export Log as CSV"), { { QStringLiteral("CSV (*.csv)"), QStringLiteral("csv") } });
    if (!chosen)
        return;
    const std::vector<LogEntry> entries = m_loggedLines.entries();
    const FileWriteResult written = WriteFileDurably(chosen->path, LogCsvBytes(entries));
    if (!written.ok) {
        refuse(tr("The log could not be exported to \"%1\": %2.\n\nNothing was written there.")
                   .arg(native(chosen->path), written.error));
        return;
    }
    setStatus(tr("Exported %n logged line(s) to %1.", nullptr, static_cast<int>(entries.size())).arg(native(chosen->path)));
}

// Writes the copy first and removes the journal only if that succeeded, so one of the two remains.
// The open state and the document are left as they are; closing them is the caller's part.
void frmMediaViewer::discardLogKeepingCopy()
{
    // A log is never destroyed by one click: its text stays beside the journals.
    const QString folder = m_journal->folder();
    // The milliseconds in the name keep apart two logs discarded within the same second.
    const QString copy = QDir(folder).filePath(
        QStringLiteral("discarded-log-%1.txt").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))));
    // The folder may not exist yet. The result is not checked, because a folder that cannot be
    // made shows up as a failed write just below.
    QDir().mkpath(folder);
    const FileWriteResult kept = WriteFileDurably(copy, PlainTextBytes(fileLinesOf(m_state.objLogApp->paragraphs())));
    if (kept.ok) {
        m_journal->remove();
        setStatus(tr("Fixation log discarded; a copy of its text is kept in %1.").arg(native(copy)));
    } else {
        setStatus(tr("Fixation log discarded from the window; no copy could be written (%1), so its recovery journal "
                     "%2 is kept.")
                      .arg(kept.error, native(m_journal->path())));
    }
}

// Does nothing while a log is open, since recovery makes the recovered log the open one. Journals
// are offered in turn until one is recovered; a false from offerJournal moves on to the next.
void frmMediaViewer::offerRecovery()
{
    if (m_state.blnLogOpen)
        return;
    std::vector<OrphanJournal> orphans = m_journal->orphans();
    for (std::size_t i = 0; i < orphans.size(); ++i) {
        // One log is open at a time; the others wait for the next start.
        if (offerJournal(orphans[i])) {
            // i counts from 0: with 4 journals and the second one recovered, 4 - 1 - 1 = 2 are
            // still waiting.
            const auto waiting = static_cast<int>(orphans.size() - i - 1);
            if (waiting > 0)
                setStatus(tr("%n more fixation log(s) not closed properly will be offered at the next start.", nullptr, waiting));
            return;
        }
    }
}

// Returns true only when the log was recovered and is now open. Deleted, discarded, kept and
// postponed journals all give false, which lets offerRecovery go on.
bool frmMediaViewer::offerJournal(OrphanJournal& orphan)
{
    const QString title = QString::fromLatin1(kAppTitle);
    QString error;
    const QByteArray bytes = orphan.read(&error);
    // A file that cannot be read and content that cannot be understood end in the same place: no
    // journal, and an error to show.
    const JournalReadResult read = error.isEmpty() ? ReadJournal(bytes) : JournalReadResult { std::nullopt, error };
    if (!read.journal) {
        const int choice = m_dialogs.ask(this, title,
            tr("A recovery journal of a fixation log cannot be read, so its log cannot be recovered:\n%1\n%2\n\nKeep a "
               "copy of it?")
                .arg(native(orphan.path()), read.error),
            { tr("Keep a Copy"), tr("Delete It") });
        // Only the second button deletes. Any other answer, such as a dismissed dialog, goes on to
        // keep a copy.
        if (choice == 1) {
            orphan.remove();
            setStatus(tr("The unreadable recovery journal %1 was deleted.").arg(native(orphan.path())));
            return false;
        }
        QString copyError;
        const QString copy = orphan.keepCopy(QStringLiteral("unreadable"), bytes, &copyError);
        // The original is removed only once its copy has a path; if copying failed it stays where
        // it was.
        if (!copy.isEmpty()) {
            orphan.remove();
            setStatus(tr("The unreadable recovery journal was kept as %1.").arg(native(copy)));
        } else {
            setStatus(tr("The unreadable recovery journal %1 was left as it is (%2).").arg(native(orphan.path()), copyError));
        }
        return false;
    }

    const Journal& journal = *read.journal;
    // Go Back in the second question leads round to the first one; every other way through the
    // loop returns.
    for (;;) {
        const int choice = m_dialogs.ask(this, title,
            tr("Riradurid was not closed properly while a fixation log was open:\n\n%1.\n\nRecover it?").arg(describeJournal(journal)),
            { tr("Recover"), tr("Discard") });
        if (choice == 0) {
            adoptJournal(orphan, journal);
            return true;
        }
        // Neither button was chosen, so the journal is left untouched and can be offered again.
        if (choice != 1) {
            setStatus(tr("The fixation log not closed properly is offered again at the next start."));
            return false;
        }
        const int sure = m_dialogs.ask(this, title,
            tr("Discard %1?\n\nIts lines are not put back; a copy of its text is kept beside its recovery journal in %2.")
                .arg(describeJournal(journal), native(QFileInfo(orphan.path()).absolutePath())),
            { tr("Discard"), tr("Go Back") });
        // Anything but the first button counts as Go Back, so dismissing the question never
        // discards the log.
        if (sure != 0)
            continue;
        QString copyError;
        // The copy holds the plain text, without the logged values, so it can be read but not
        // recovered as a journal.
        const QString copy = orphan.keepCopy(QStringLiteral("discarded.txt"), PlainTextBytes(fileLinesOf(journal.paragraphs)), &copyError);
        if (copy.isEmpty()) {
            m_dialogs.message(this, title,
                tr("No copy of the discarded log could be written (%1), so its recovery journal %2 is kept.")
                    .arg(copyError, native(orphan.path())),
                Dialogs::Icon::Warning);
            return false;
        }
        orphan.remove();
        setStatus(tr("The fixation log was discarded; a copy of its text is kept in %1.").arg(native(copy)));
        return false;
    }
}

// Turns a journal into the open log: values and document first, then the state, then this viewer's
// own journal, and the save last. The later steps depend on that order.
void frmMediaViewer::adoptJournal(OrphanJournal& orphan, const Journal& journal)
{
    auto* log = new LogDocument(m_dialogs, this, this);
    connect(log, &LogDocument::windowHidden, this, [this] {
        setStatus(tr("The fixation log stays open; File > Show Fixation Log shows it again."));
    });
    connect(log, &LogDocument::editedByAnalyst, this, &frmMediaViewer::onLogEditedByAnalyst);
    std::vector<std::pair<int, int>> tags;
    // restore fills tags, and RestoreDocument needs them to tie paragraphs to logged lines again;
    // Undo later finds a line's text through its tag.
    m_loggedLines.restore(journal, &tags);
    log->RestoreDocument(journal.paragraphs, journal.cursor, journal.filePath, journal.fileFormat, tags);
    m_state.objLogApp = log;
    // Must be set before updateLogActions and writeJournal. With the flag still false,
    // writeJournal would return true without writing anything, and the old journal would be
    // removed with no new one in its place.
    m_state.blnLogOpen = true;
    cmdSaveDataLog->setEnabled(true);
    mnuShowLog->setEnabled(true);
    // Loading the same track again goes on with this log instead of closing it.
    m_recoveredDataFile = journal.dataFile;
    updateLogActions();

    // The lines are under this viewer's journal before the old one goes; until then the old one stays.
    if (writeJournal())
        orphan.remove();
    const QString lines = tr("%n logged line(s)", nullptr, static_cast<int>(journal.lines.size()));
    // Runs after the lines are journaled, so a cancelled or failed save does not undo the
    // recovery.
    const SaveResult saved = log->SaveDocument();
    if (saved.ok) {
        // The journal written above dates from before this save, when the log may have had no
        // file.
        writeJournal(); // names the file chosen
        setStatus(tr("Recovered the fixation log with %1 and saved it to %2.").arg(lines, native(saved.path)));
    } else if (saved.cancelled) {
        setStatus(tr("Recovered the fixation log with %1; it is not saved yet (no file chosen): Save Log saves it.").arg(lines));
    } else {
        reportSave(saved);
    }
    // The log window is shown whatever came of the save.
    log->ShowServer();
}

// The test for empty keeps two missing names from counting as the same track. The names must match
// exactly.
bool frmMediaViewer::continuesRecoveredLog(const QString& dataFile) const
{
    return !m_recoveredDataFile.isEmpty() && m_recoveredDataFile == dataFile;
}

void frmMediaViewer::endSession()
{
    if (m_unloaded)
        return;
    // Set before the work starts, so a second call returns at once and the log is not saved twice.
    m_unloaded = true;
    m_player.CloseVideo();
    if (m_state.blnLogOpen) {
        LogDocument* log = m_state.objLogApp;
        // Nobody may be there to answer: a log without a file, or one whose save fails, keeps its
        // journal and is offered back at the next start.
        const SaveResult saved = log->filePath().isEmpty() ? SaveResult {} : log->SaveDocument();
        if (saved.ok) {
            // The journal goes only after a successful save, when the log file holds the lines.
            m_journal->remove();
            log->QuitServer();
            m_state.blnLogOpen = false;
        } else {
            // Brings in typing that the quiet timer has not yet journaled. The log must still
            // count as open here, or writeJournal would return without writing.
            writeJournal();
            log->window()->hide();
        }
    }
    // Comes last, when the log is either saved or left to its journal.
    close();
}

} // namespace rira
