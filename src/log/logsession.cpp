#include "log/logsession.h"

#include "log/candidatedecisions.h"
#include "log/csvlogreader.h"
#include "log/csvwriter.h"
#include "log/durablefile.h"
#include "log/journal.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/logfile.h"
#include "log/logline.h"
#include "log/savepath.h"
#include "log/savesteps.h"
#include "seams/dialogs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace rira {

namespace {

    // The caption of the program's questions and messages.
    const QString kTitle = QStringLiteral("Riradurid");

    // The journal follows the analyst's typing in the log window this long after it stops...
    constexpr int kJournalQuietMs = 1000;
    // ...and at least this often while it goes on.
    constexpr int kLongestUnjournaledTypingMs = 5000;
    // After a failed write, the journal is tried again this soon even when nothing changes.
    constexpr int kJournalRetryMs = 5000;

    QString native(const QString& path)
    {
        return QDir::toNativeSeparators(path);
    }

    // The lines a saved file of these paragraphs holds (the empty paragraph awaiting the next line is
    // none of them).
    QStringList fileLinesOf(QStringList paragraphs)
    {
        if (!paragraphs.isEmpty() && paragraphs.last().isEmpty())
            paragraphs.removeLast();
        return paragraphs;
    }

    QString describeJournal(const Journal& journal)
    {
        const QString log = journal.filePath.isEmpty()
            ? QStringLiteral("an unsaved fixation log")
            : QStringLiteral("the fixation log \"%1\"").arg(native(journal.filePath));
        const QString continued = journal.continuedFrom.isEmpty()
            ? QString()
            : QStringLiteral(" continued from \"%1\"").arg(native(journal.continuedFrom));
        QDateTime last;
        for (const JournalLine& line : journal.lines)
            last = std::max(last, line.entry.loggedAt);
        const auto count = static_cast<int>(journal.lines.size());
        QString lines
            = count == 1 ? QStringLiteral("1 logged line") : QStringLiteral("%1 logged lines").arg(count);
        if (last.isValid())
            lines += QStringLiteral(", the last logged at %1")
                         .arg(last.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return log + continued + QStringLiteral(": ") + lines;
    }

    // The file is still what the journal last saw, or holds the very text the journal would write:
    // saving the recovered log over it loses nothing.
    bool holdsNothingNewer(const Journal& journal, const FileIdentity& file)
    {
        if (journal.fileSaved && file.sameContent(*journal.fileSaved))
            return true;
        if (journal.fileFormat == LogFormat::OpenDocument) {
            // A package is never written twice the same (it carries the time of its save): its text
            // is what counts. A crash between the save and the journal's next write leaves this.
            QFile package(journal.filePath);
            return package.open(QIODevice::ReadOnly)
                && OpenDocumentHolds(package.readAll(), fileLinesOf(journal.paragraphs));
        }
        const QByteArray text = PlainTextBytes(fileLinesOf(journal.paragraphs));
        return file.size == text.size()
            && file.sha256 == QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
    }

    // A name beside `path` that says "recovered" and names no file yet.
    QString besideName(const QString& path)
    {
        const QFileInfo file(path);
        const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
        for (int n = 1;; ++n) {
            const QString name = n == 1
                ? QStringLiteral("%1 (recovered)%2").arg(file.completeBaseName(), suffix)
                : QStringLiteral("%1 (recovered %3)%2").arg(file.completeBaseName(), suffix).arg(n);
            const QString candidate = file.dir().filePath(name);
            if (!QFileInfo::exists(candidate))
                return candidate;
        }
    }

} // namespace

LogSession::LogSession(Dialogs& dialogs, QWidget* dialogParent, const QString& journalFolder, QObject* parent)
    : QObject(parent)
    , m_dialogs(dialogs)
    , m_dialogParent(dialogParent)
    , m_document(std::make_unique<LogDocument>(dialogs, dialogParent))
    , m_journal(journalFolder)
    , m_journalTimer(new QTimer(this))
{
    m_document->setOwnedFiles(&m_owned);
    m_journalTimer->setObjectName(QStringLiteral("journalTimer"));
    m_journalTimer->setSingleShot(true);
    connect(m_journalTimer, &QTimer::timeout, this, &LogSession::writeJournal);
    connect(m_document.get(), &LogDocument::editedByAnalyst, this, &LogSession::onEditedByAnalyst);
}

LogSession::~LogSession() = default;

QString LogSession::journalPath() const
{
    return m_journal.path();
}

QString LogSession::journalFolder() const
{
    return m_journal.folder();
}

void LogSession::setSafe(bool safe)
{
    if (m_safe == safe)
        return;
    m_safe = safe;
    emit safetyChanged(safe);
}

void LogSession::start(const QString& videoFile, const QString& dataFile)
{
    m_document->BeginDocument();
    m_open = true;
    m_lines.start(videoFile, dataFile);
    for (const QString& line : LogHeaderLines(videoFile, dataFile)) {
        m_document->InsertText(line);
        m_document->AdvanceParagraph();
    }
    emit openChanged(true);
}

void LogSession::writeLine(const LogEntrySource& source)
{
    changeLog(source.videoFile, source.dataFile, [&] {
        const QString line = ComposeDocumentLine(source.fields);
        LogEntry entry = MakeLogEntry(source);
        entry.candidateId.clear(); // a line logged by hand scores no candidate (scoreCandidate does)
        const int tag
            = m_lines.add(std::move(entry), line.chopped(1)); // the paragraph holds it without its end
        m_document->InsertLoggedLine(line, tag);
        m_document->AdvanceParagraph();
    });
    emit linesChanged();
}

void LogSession::changeLog(
    const QString& videoFile, const QString& dataFile, const std::function<void()>& change)
{
    const bool started = !m_open;
    if (started)
        start(videoFile, dataFile);
    change();
    // The journal first: from here on the change survives a crash, whatever the saves do.
    if (started)
        persistFirstChange();
    else
        persistChange();
}

void LogSession::persistFirstChange()
{
    QString journalStatus;
    const QMetaObject::Connection heard = connect(
        this, &LogSession::status, this, [&journalStatus](const QString& text) { journalStatus = text; });
    const bool journaled = writeJournal();
    disconnect(heard);
    if (reportSave(saveDocument()))
        writeJournal(); // now naming the file
    else if (!journaled)
        say(journalStatus); // in no file and no journal: the most important thing to say
    emit showRequested();
}

SaveResult LogSession::saveDocument(bool elsewhere)
{
    const SaveResult saved = elsewhere ? m_document->SaveDocumentAs() : m_document->SaveDocument();
    if (saved.ok) {
        m_saved = m_owned.identity(saved.path);
        if (!saved.leftAlone.isEmpty())
            tellLeftAlone(saved.leftAlone, saved.why, saved.path);
        // The analyst chose to replace a log document: the CSV log kept beside it, which no other
        // document can be meant by, goes with it.
        const QString beside = ValuesBesidePath(saved.path);
        const std::vector<DocumentBeside> documents = DocumentsBeside(beside);
        if (saved.replaced && m_owned.standing(beside) == OwnedFiles::Standing::NotOurs
            && documents.size() == 1 && OwnedPathKey(documents.front().path) == OwnedPathKey(saved.path)
            && !ReadCsvLogFile(beside).error)
            m_owned.claim(beside);
        // So do the decisions kept beside it, which name it whole.
        const QString decisions = CandidatesPathOf(saved.path);
        if (saved.replaced && m_owned.standing(decisions) == OwnedFiles::Standing::NotOurs
            && !ReadCandidateDecisionsFile(decisions).error)
            m_owned.claim(decisions);
        // The document first: the log itself is safe whatever becomes of its values.
        PassSaveStep(SaveStep::DocumentWritten);
        m_valuesError = writeValues(saved.path);
        m_decisionsError = writeDecisions(saved.path);
        PassSaveStep(SaveStep::ValuesWritten);
    }
    return saved;
}

void LogSession::dropAdopted()
{
    if (m_adopted && m_adopted->remove().ok)
        m_adopted.reset();
}

bool LogSession::reportSave(const SaveResult& result)
{
    if (result.ok) {
        say(tr("Fixation log saved to %1.").arg(result.path));
        if (!notWritten().isEmpty())
            warnValuesNotWritten();
        return true;
    }
    if (result.cancelled) {
        say(tr("The fixation log was not saved (no file chosen); it stays open and can be saved with Save "
               "Log."));
    } else {
        m_dialogs.message(m_dialogParent, kTitle,
            tr("The fixation log could not be saved:\n%1\n\nIt stays open with every line; save it again "
               "with "
               "Save Log.")
                .arg(result.error),
            Dialogs::Icon::Warning);
    }
    return false;
}

void LogSession::save()
{
    if (!m_open) {
        say(tr("No fixation log is open; there is nothing to save."));
        return;
    }
    if (reportSave(saveDocument()))
        writeJournal(); // knows the file as saved
}

void LogSession::close()
{
    if (!m_open)
        return;
    SaveResult saved = saveDocument();
    // Lines are never dropped silently: when the log cannot be saved, the analyst chooses
    // another place or discards it knowingly.
    while (!saved.ok) {
        const QString why = saved.cancelled ? tr("No file was chosen for it.") : saved.error;
        const int choice = m_dialogs.ask(m_dialogParent, kTitle,
            tr("The fixation log could not be saved before closing:\n%1\n\nSave it elsewhere, or discard its "
               "unsaved lines?")
                .arg(why),
            { tr("Save Elsewhere..."), tr("Discard Log") });
        if (choice == 1)
            break;
        saved = saveDocument(true);
    }
    if (saved.ok) {
        keepValuesBeforeClosing();
        const bool decisionsKept = keepDecisionsBeforeClosing();
        dropAdopted();
        const QString journal = m_journal.path();
        if (!decisionsKept) {
            // The journal is the one place left that holds every decision: the next start offers it.
            say(tr("Fixation log saved to %1 and closed; its decisions on candidates could not be written "
                   "anywhere, so its recovery journal %2 is kept and the next start offers them back.")
                    .arg(saved.path, native(journal)));
            finish();
            return;
        }
        say(tr("Fixation log saved to %1 and closed.").arg(saved.path));
        const FileWriteResult removed = m_journal.remove();
        if (!removed.ok)
            say(tr("Fixation log saved to %1 and closed; its recovery journal %2 could not be removed (%3).")
                    .arg(saved.path, journal, removed.error));
    } else {
        discardKeepingCopy();
    }
    finish();
}

QString LogSession::notWritten() const
{
    return m_decisionsError.isEmpty() || m_valuesError.isEmpty()
        ? m_valuesError + m_decisionsError
        : m_valuesError + QLatin1Char('\n') + m_decisionsError;
}

void LogSession::finish()
{
    m_document->QuitServer();
    m_open = false;
    m_lines.clear();
    m_recoveredDataFile.clear();
    m_saved.reset();
    m_continuedCsv.clear();
    m_csvLayout = {};
    m_owned.clear();
    m_valuesFile.clear();
    m_valuesFileFor.clear();
    m_valuesError.clear();
    m_decisionsError.clear();
    m_decisionsFile.clear();
    m_decisionsFileFor.clear();
    m_adopted.reset(); // a journal not removed by now is offered again at the next start
    m_journalTimer->stop();
    m_editsPendingSince = -1;
    setSafe(true);
    emit openChanged(false);
    emit linesChanged();
    emit decisionsChanged();
}

void LogSession::trackLoaded(const QString& dataFile)
{
    // A continued log goes on with a track of the same file name in any folder, as Continue Log
    // accepted it: its header names the track where the log was begun.
    const bool sameTrack = m_recoveredDataFile == dataFile
        || (m_lines.keptLines() > 0
            && QFileInfo(m_recoveredDataFile).fileName() == QFileInfo(dataFile).fileName());
    const bool continues = !m_recoveredDataFile.isEmpty() && sameTrack;
    if (m_open && !continues)
        close();
    m_recoveredDataFile.clear();
}

bool LogSession::writeJournal()
{
    m_journalTimer->stop();
    m_editsPendingSince = -1;
    if (!m_open)
        return true;
    const LogDocument& log = *m_document;
    Journal journal;
    journal.viewerPid = QCoreApplication::applicationPid();
    journal.writtenAt = QDateTime::currentDateTime();
    journal.videoFile = m_lines.videoFile();
    journal.dataFile = m_lines.dataFile();
    journal.filePath = log.filePath();
    journal.fileFormat = log.format();
    journal.fileSaved = m_saved;
    journal.continuedFrom = m_continuedCsv;
    journal.keptLines = static_cast<int>(m_lines.keptLines());
    journal.ownedFiles = m_owned.files();
    journal.valuesFile = m_valuesFile;
    journal.cursor = log.cursorPosition();
    journal.paragraphs = log.paragraphs();
    journal.decisions = m_lines.journalDecisions();
    journal.keptDecisions = static_cast<int>(m_lines.keptDecisions());
    journal.decisionsFile = m_decisionsFile;
    const FileWriteResult written
        = m_journal.write(journal, m_lines.journalLines(log.LoggedLineParagraphs()));
    if (!written.ok) {
        setSafe(false);
        say(tr("NOT yet safe: the recovery journal could not be written in %1 (%2). Every line stays in the "
               "log window; the journal is written again with the next change.")
                .arg(native(m_journal.folder()), written.error));
        m_journalTimer->start(kJournalRetryMs);
        return false;
    }
    // The lines of a recovered journal are under this one now.
    dropAdopted();
    if (!m_safe) {
        setSafe(true);
        say(tr("The recovery journal is written again: every logged line is safe on disk."));
    }
    return true;
}

void LogSession::persistChange()
{
    const bool journaled = writeJournal();
    PassSaveStep(SaveStep::JournalWritten);
    if (!m_open || m_document->filePath().isEmpty())
        return;
    const bool valuesWritten = notWritten().isEmpty();
    const auto names = [this] {
        return QStringList { m_document->filePath(), m_valuesFile } + m_owned.paths();
    };
    const QStringList namedBefore = names();
    const SaveResult saved = saveDocument();
    if (saved.ok) {
        // The journal written above already holds this change. It is written again only when the
        // save put a file under another name (a copy beside one changed by someone else): recovery
        // tells a file saved just after its journal by its content, but must know where it is.
        if (journaled && names() != namedBefore)
            writeJournal();
        if (!notWritten().isEmpty())
            warnValuesNotWritten(!valuesWritten); // shown once, when they stop being written
        return;
    }
    if (journaled)
        say(tr("The log file could not be saved; the lines are safe in the recovery journal. %1")
                .arg(saved.error));
    else
        say(tr("NOT yet safe: neither the recovery journal nor the log file could be written. %1")
                .arg(saved.error));
}

void LogSession::onEditedByAnalyst()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_editsPendingSince < 0)
        m_editsPendingSince = now;
    if (now - m_editsPendingSince >= kLongestUnjournaledTypingMs)
        writeJournal();
    else
        m_journalTimer->start(kJournalQuietMs);
}

void LogSession::undo()
{
    if (!canUndo()) {
        if (m_open && m_lines.keptLines() > 0)
            say(tr("No line logged since the log was continued; the %n line(s) it was continued with stay.",
                nullptr, static_cast<int>(m_lines.keptLines())));
        else
            say(tr("No logged line to take back; the header lines stay."));
        return;
    }
    if (m_lines.lastStep() == LoggedLines::Step::End) {
        undoEnd();
        return;
    }
    if (m_lines.lastStep() == LoggedLines::Step::Decision) {
        undoDecision();
        return;
    }
    const LineRemoval removal
        = m_document->RemoveLoggedLine(m_lines.lines().back().tag, m_lines.lines().back().text);
    if (removal.changed) {
        say(tr("The last logged line was changed in the log window, so Undo leaves it and its values as they "
               "are "
               "(delete it there by hand if it should go). It was logged as: %1")
                .arg(m_lines.lines().back().text));
        return;
    }
    const std::optional<RemovedLine>& removed = removal.removed;
    LoggedLines::Undone undone = m_lines.takeLast();
    undone.text = removed;
    const std::optional<CandidateDecision> decision = undone.decision;
    m_lines.pushUndone(std::move(undone));
    persistChange();
    emit linesChanged();
    if (decision)
        emit decisionsChanged();
    const QString scoring
        = decision ? tr("The candidate %1 is open again. ").arg(decision->candidateId) : QString();
    if (removed)
        say(scoring
            + tr("Removed the last logged line (line %1 of the log): %2")
                  .arg(removed->paragraph + 1)
                  .arg(removed->text));
    else
        say(scoring
            + tr("Took back the last logged line; its text had already been deleted in the log window."));
}

void LogSession::redo()
{
    if (!canRedo())
        return;
    if (m_lines.redoStep() == LoggedLines::Step::End) {
        redoEnd();
        return;
    }
    if (m_lines.redoStep() == LoggedLines::Step::Decision) {
        redoDecision();
        return;
    }
    LoggedLines::Undone undone = m_lines.takeUndone();
    if (undone.text)
        m_document->RestoreLoggedLine(*undone.text, undone.line.tag);
    const std::optional<RemovedLine> text = undone.text;
    const std::optional<CandidateDecision> decision = undone.decision;
    m_lines.putBack(std::move(undone));
    persistChange();
    emit linesChanged();
    if (decision)
        emit decisionsChanged();
    const QString scoring
        = decision ? tr("The candidate %1 is scored again. ").arg(decision->candidateId) : QString();
    if (text)
        say(scoring
            + tr("Put back the logged line (line %1 of the log): %2")
                  .arg(text->paragraph + 1)
                  .arg(text->text));
    else
        say(scoring + tr("Put back the values of the last line taken back."));
}

void LogSession::exportCsv()
{
    if (!m_open) {
        say(tr("No fixation log is open; there is nothing to export."));
        return;
    }
    const auto chosen = ChooseSavePath(m_dialogs, m_dialogParent, tr("Export Log as CSV"),
        { { QStringLiteral("CSV (*.csv)"), QStringLiteral("csv") } });
    if (!chosen)
        return;
    const std::vector<LogEntry> entries = m_lines.entries();
    const FileWriteResult written = WriteFileDurably(chosen->path, LogCsvBytes(entries));
    if (!written.ok) {
        m_dialogs.message(m_dialogParent, kTitle,
            tr("The log could not be exported to \"%1\": %2.\n\nNothing was written there.")
                .arg(native(chosen->path), written.error),
            Dialogs::Icon::Warning);
        return;
    }
    say(tr("Exported %n logged line(s) to %1.", nullptr, static_cast<int>(entries.size()))
            .arg(native(chosen->path)));
}

void LogSession::discardKeepingCopy()
{
    // A log is never destroyed by one click: its text stays beside the journals.
    const QString folder = m_journal.folder();
    const QString copy = QDir(folder).filePath(
        QStringLiteral("discarded-log-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))));
    QDir().mkpath(folder);
    const FileWriteResult kept
        = WriteFileDurably(copy, PlainTextBytes(fileLinesOf(m_document->paragraphs())));
    if (kept.ok) {
        m_journal.remove();
        dropAdopted();
        say(tr("Fixation log discarded; a copy of its text is kept in %1.").arg(native(copy)));
    } else {
        say(tr(
            "Fixation log discarded from the window; no copy could be written (%1), so its recovery journal "
            "%2 is kept.")
                .arg(kept.error, native(m_journal.path())));
    }
}

void LogSession::offerRecovery()
{
    if (m_open)
        return;
    std::vector<OrphanJournal> orphans = m_journal.orphans();
    for (std::size_t i = 0; i < orphans.size(); ++i) {
        // One log is open at a time; the others wait for the next start.
        if (offerJournal(orphans[i])) {
            const auto waiting = static_cast<int>(orphans.size() - i - 1);
            if (waiting > 0)
                say(tr("%n more fixation log(s) not closed properly will be offered at the next start.",
                    nullptr, waiting));
            return;
        }
    }
}

bool LogSession::offerJournal(OrphanJournal& orphan)
{
    QString error;
    const QByteArray bytes = orphan.read(&error);
    const JournalReadResult read
        = error.isEmpty() ? ReadJournal(bytes) : JournalReadResult { std::nullopt, error };
    if (read.newerVersion) {
        // Only the version that wrote it can bring its log back: it stays for that one.
        m_dialogs.message(m_dialogParent, kTitle,
            tr("A recovery journal of a fixation log was written by a newer version of "
               "Riradurid:\n%1\n\nThis version "
               "cannot recover it and leaves it as it is; the newer version offers it when it starts.")
                .arg(native(orphan.path())),
            Dialogs::Icon::Information);
        say(tr("The recovery journal %1 was written by a newer version of Riradurid; it is left as it is.")
                .arg(native(orphan.path())));
        return false;
    }
    if (!read.journal) {
        const int choice = m_dialogs.ask(m_dialogParent, kTitle,
            tr("A recovery journal of a fixation log cannot be read, so its log cannot be "
               "recovered:\n%1\n%2\n\nKeep a "
               "copy of it?")
                .arg(native(orphan.path()), read.error),
            { tr("Keep a Copy"), tr("Delete It") });
        if (choice == 1) {
            orphan.remove();
            say(tr("The unreadable recovery journal %1 was deleted.").arg(native(orphan.path())));
            return false;
        }
        QString copyError;
        const QString copy = orphan.keepCopy(QStringLiteral("unreadable"), bytes, &copyError);
        if (!copy.isEmpty()) {
            orphan.remove();
            say(tr("The unreadable recovery journal was kept as %1.").arg(native(copy)));
        } else {
            say(tr("The unreadable recovery journal %1 was left as it is (%2).")
                    .arg(native(orphan.path()), copyError));
        }
        return false;
    }

    const Journal& journal = *read.journal;
    for (;;) {
        const int choice = m_dialogs.ask(m_dialogParent, kTitle,
            tr("Riradurid was not closed properly while a fixation log was open:\n\n%1.\n\nRecover it?")
                .arg(describeJournal(journal)),
            { tr("Recover"), tr("Discard") });
        if (choice == 0) {
            adopt(orphan, journal);
            return true;
        }
        if (choice != 1) {
            say(tr("The fixation log not closed properly is offered again at the next start."));
            return false;
        }
        const int sure = m_dialogs.ask(m_dialogParent, kTitle,
            tr("Discard %1?\n\nIts lines are not put back; a copy of its text is kept beside its recovery "
               "journal in %2.")
                .arg(describeJournal(journal), native(QFileInfo(orphan.path()).absolutePath())),
            { tr("Discard"), tr("Go Back") });
        if (sure != 0)
            continue;
        QString copyError;
        const QString copy = orphan.keepCopy(
            QStringLiteral("discarded.txt"), PlainTextBytes(fileLinesOf(journal.paragraphs)), &copyError);
        if (copy.isEmpty()) {
            m_dialogs.message(m_dialogParent, kTitle,
                tr("No copy of the discarded log could be written (%1), so its recovery journal %2 is kept.")
                    .arg(copyError, native(orphan.path())),
                Dialogs::Icon::Warning);
            return false;
        }
        orphan.remove();
        say(tr("The fixation log was discarded; a copy of its text is kept in %1.").arg(native(copy)));
        return false;
    }
}

void LogSession::adopt(OrphanJournal& orphan, const Journal& journal)
{
    // A file changed since the journal last saw it holds lines or edits the journal does not know:
    // it is never written over.
    QString target = journal.filePath;
    QString leftAlone;
    m_owned.clear();
    if (!target.isEmpty() && QFileInfo::exists(target)) {
        const std::optional<FileIdentity> now = IdentifyFile(target);
        // Another viewer may have taken the log on since the crash: then it is that viewer's.
        if (!now || !holdsNothingNewer(journal, *now) || !m_owned.own(target, *now)) {
            leftAlone = target;
            target = besideName(target);
        }
    }
    std::vector<std::pair<int, int>> tags;
    m_lines.restore(journal, &tags);
    m_document->RestoreDocument(journal.paragraphs, journal.cursor, target, journal.fileFormat, tags);
    m_open = true;
    m_saved = leftAlone.isEmpty() ? journal.fileSaved : std::nullopt;
    // A continued log goes on writing back the CSV it came from, unless its document was changed
    // since: then the recovered log is a copy beside it, and its values go beside that copy.
    m_continuedCsv = leftAlone.isEmpty() ? journal.continuedFrom : QString();
    if (leftAlone.isEmpty()) {
        m_valuesFile = journal.valuesFile;
        m_valuesFileFor = target;
        m_decisionsFile = journal.decisionsFile;
        m_decisionsFileFor = target;
        reclaimFiles(journal, target);
    }
    // Loading the same track again goes on with this log instead of closing it.
    m_recoveredDataFile = journal.dataFile;
    emit openChanged(true);
    emit linesChanged();
    emit decisionsChanged();

    // The lines are under this viewer's journal before the old one goes; until then the old one
    // stays, held under its lock so that no other viewer offers it.
    if (writeJournal())
        orphan.remove();
    else
        m_adopted.emplace(std::move(orphan));
    const QString lines = tr("%n logged line(s)", nullptr, static_cast<int>(journal.lines.size()));
    const SaveResult saved = saveDocument();
    if (saved.ok) {
        writeJournal(); // names the file chosen
        say(tr("Recovered the fixation log with %1 and saved it to %2.").arg(lines, native(saved.path)));
        if (!notWritten().isEmpty())
            warnValuesNotWritten();
    } else if (saved.cancelled) {
        say(tr("Recovered the fixation log with %1; it is not saved yet (no file chosen): Save Log saves it.")
                .arg(lines));
    } else {
        reportSave(saved);
    }
    if (!leftAlone.isEmpty()) {
        m_dialogs.message(m_dialogParent, kTitle,
            tr("The fixation log \"%1\" was changed after its recovery journal was last written, so it is "
               "left as "
               "it is.\n\nThe recovered log %2 \"%3\"; compare the two and keep what you need.")
                .arg(native(leftAlone),
                    saved.ok ? tr("was saved beside it as") : tr("goes beside it (Save Log) as"),
                    native(target)),
            Dialogs::Icon::Information);
    }
    emit showRequested();
}

void LogSession::reclaimFiles(const Journal& journal, const QString& document)
{
    std::vector<LogEntry> entries;
    for (const JournalLine& line : journal.lines)
        entries.push_back(line.entry);
    std::vector<std::pair<QString, std::optional<FileIdentity>>> files;
    for (const auto& [path, identity] : journal.ownedFiles)
        files.emplace_back(path, identity);
    // Journals written before they named the files a log owns: its CSVs where they would be.
    if (journal.ownedFiles.empty() && !document.isEmpty()) {
        files.emplace_back(journal.continuedFrom, std::nullopt);
        files.emplace_back(
            journal.valuesFile.isEmpty() ? ValuesBesidePath(document) : journal.valuesFile, std::nullopt);
    }
    // The decisions' file holds decisions, not lines.
    std::vector<CandidateDecision> decisions;
    for (const JournalDecision& d : journal.decisions)
        decisions.push_back(d.decision);
    const QString decisionsKey = document.isEmpty() ? QString() : OwnedPathKey(decisionsPathFor(document));
    for (const auto& [path, identity] : files) {
        if (path.isEmpty() || OwnedPathKey(path) == OwnedPathKey(document))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // not there: written anew
        const QByteArray bytes = file.readAll();
        const FileIdentity now = IdentityOfBytes(bytes, QFileInfo(path).lastModified());
        // The decisions' file, or its copy beside a CSV the log goes on writing (writeDecisionsWithCsv).
        if (OwnedPathKey(path) == decisionsKey || path.endsWith(QStringLiteral(".candidates.csv"))) {
            if ((identity && now.sameContent(*identity)) || CandidateDecisionsBytes(decisions) == bytes)
                m_owned.own(path, now);
            continue;
        }
        const CsvLogReadResult read = ReadCsvLogBytes(bytes, path);
        const CsvLayout layout = read.error ? CsvLayout {} : CsvLayoutOf(read);
        // As the log last wrote it, or (after a crash between the journal and this file's write)
        // exactly what it would write now.
        if ((identity && now.sameContent(*identity))
            || (!read.error && LogCsvBytes(entries, layout) == bytes)) {
            m_owned.own(path, now);
            if (OwnedPathKey(path) == OwnedPathKey(m_continuedCsv))
                m_csvLayout = layout;
        }
    }
}

bool LogSession::endSession()
{
    if (!m_open)
        return true;
    // Nobody may be there to answer: a log without a file, or one whose save fails, keeps its
    // journal and is offered back at the next start.
    const SaveResult saved = m_document->filePath().isEmpty() ? SaveResult {} : saveDocument();
    // Values that could not be written are written by the recovery's save at the next start.
    if (saved.ok && notWritten().isEmpty()) {
        m_journal.remove();
        dropAdopted();
        finish();
        return true;
    }
    writeJournal();
    return false;
}

} // namespace rira
