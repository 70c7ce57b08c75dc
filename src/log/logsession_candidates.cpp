// The candidates pass: the tracker's fixations scored on a sign post (a logged line, its end and the
// decision, one step) or rejected; the decisions' file beside the document (see logsession.h).
#include "log/logsession.h"

#include "log/candidatedecisions.h"
#include "log/continuedlog.h"
#include "log/durablefile.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/logline.h"
#include "log/savepath.h"
#include "seams/dialogs.h"
#include "track/postdistance.h"

#include <QDir>
#include <QFileInfo>

namespace rira {

namespace {

    QString native(const QString& path)
    {
        return QDir::toNativeSeparators(path);
    }

} // namespace

bool LogSession::scoreCandidate(const LogEntrySource& start, const LogEndSource& end)
{
    const QString id = start.candidateId;
    const auto refuse = [this, &id](const QString& why) {
        say(tr("The candidate %1 was not scored: %2").arg(id, why));
        return false;
    };
    if (id.isEmpty())
        return refuse(tr("it has no id; nothing was changed."));
    if (m_lines.isDecided(id))
        return refuse(tr("it is decided already; nothing was changed."));
    const QString post = SignPostNumber(start.fields.signPost);
    if (post.isEmpty())
        return refuse(tr("no sign post is chosen; nothing was changed."));
    LogEntry entry = MakeLogEntry(start);
    if (const QString why = whyNoEnd(entry, end); !why.isEmpty())
        return refuse(why);
    const LogEnd ended = MakeLogEnd(entry, end);
    // The line and its end exactly as Log Data and End Fixation would have made them.
    const QString line = ComposeDocumentLine(start.fields);
    const CandidateDecision decision { id, CandidateState::Scored, post,
        start.loggedAt.isValid() ? start.loggedAt : QDateTime::currentDateTime() };
    changeLog(start.videoFile, start.dataFile, [&] {
        const int tag = m_lines.addScoring(std::move(entry), line.chopped(1), ended, decision);
        m_document->InsertLoggedLine(line, tag);
        m_document->AdvanceParagraph();
    });
    say(tr("The candidate %1 is scored on sign post %2, frames %3 to %4.")
            .arg(id, post, start.fields.videoFrame.trimmed())
            .arg(ended.frame ? QString::number(*ended.frame) : QString()));
    emit linesChanged();
    emit decisionsChanged();
    return true;
}

bool LogSession::rejectCandidate(
    const QString& candidateId, const QString& videoFile, const QString& dataFile)
{
    const auto refuse = [this, &candidateId](const QString& why) {
        say(tr("The candidate %1 was not rejected: %2").arg(candidateId, why));
        return false;
    };
    if (candidateId.isEmpty())
        return refuse(tr("it has no id; nothing was changed."));
    if (m_open && m_lines.isDecided(candidateId))
        return refuse(tr("it is decided already; nothing was changed."));
    changeLog(videoFile, dataFile, [&] {
        m_lines.addDecision({ candidateId, CandidateState::Rejected, {}, QDateTime::currentDateTime() });
    });
    say(tr("The candidate %1 is rejected.").arg(candidateId));
    emit decisionsChanged();
    return true;
}

void LogSession::undoDecision()
{
    const CandidateDecision taken = m_lines.undoDecision();
    persistChange();
    say(tr("Took back the decision on the candidate %1: it is open again.").arg(taken.candidateId));
    emit decisionsChanged();
}

void LogSession::redoDecision()
{
    const CandidateDecision put = m_lines.redoDecision();
    persistChange();
    say(tr("Put back the decision on the candidate %1: %2 again.")
            .arg(put.candidateId, CandidateStateName(put.state)));
    emit decisionsChanged();
}

QString LogSession::decisionsPathFor(const QString& documentPath) const
{
    return !m_decisionsFile.isEmpty() && m_decisionsFileFor == documentPath ? m_decisionsFile
                                                                            : CandidatesPathOf(documentPath);
}

QString LogSession::writeDecisions(const QString& documentPath)
{
    if (m_decisionsFileFor != documentPath)
        m_decisionsFile.clear(); // chosen for a document the log no longer goes to
    const QString path = decisionsPathFor(documentPath);
    const QString withCsv = decisionsWithCsvPath(documentPath);
    const std::vector<CandidateDecision>& decisions = m_lines.decisions();
    if (decisions.empty()) {
        // None left (all taken back): the log's own files go, so that Continue Log brings none back.
        const QString error = removeOwnDecisions(path);
        return error.isEmpty() && !withCsv.isEmpty() ? removeOwnDecisions(withCsv) : error;
    }
    QString writtenTo;
    const QByteArray bytes = CandidateDecisionsBytes(decisions);
    const FileWriteResult written
        = writeValuesTo(path, bytes, UnusedNameBeside(path, QStringLiteral("saved apart")), &writtenTo);
    if (writtenTo != path) {
        m_decisionsFile = writtenTo;
        m_decisionsFileFor = documentPath;
    }
    if (!written.ok)
        return tr("\"%1\": %2").arg(native(writtenTo), written.error);
    // The copy with the CSV: a file there the log did not write is left as it is.
    const OwnedFiles::Standing standing
        = withCsv.isEmpty() ? OwnedFiles::Standing::NotOurs : m_owned.standing(withCsv);
    if (standing != OwnedFiles::Standing::Ours && standing != OwnedFiles::Standing::Absent)
        return {};
    const FileWriteResult copied = m_owned.write(withCsv, bytes);
    return copied.ok ? QString() : tr("\"%1\": %2").arg(native(withCsv), copied.error);
}

QString LogSession::removeOwnDecisions(const QString& path)
{
    // A file of that name the log did not write is left as it is.
    if (!m_owned.identity(path))
        return {};
    const OwnedFiles::Standing standing = m_owned.standing(path);
    if (standing == OwnedFiles::Standing::Ours) {
        const FileWriteResult removed = RemoveFileDurably(path);
        if (!removed.ok)
            return tr("\"%1\": %2").arg(native(path), removed.error);
    }
    if (standing == OwnedFiles::Standing::Ours || standing == OwnedFiles::Standing::Absent)
        m_owned.release(path);
    return {};
}

QString LogSession::decisionsWithCsvPath(const QString& documentPath) const
{
    // Only a CSV the log goes on writing whose name does not lead back to the document: one saved
    // apart from a CSV changed by someone else ("drive3 (saved apart).csv"), or a lone CSV continued.
    if (m_continuedCsv.isEmpty())
        return {};
    const std::optional<DocumentBeside> document = FindDocumentBeside(m_continuedCsv);
    if (document && OwnedPathKey(document->path) == OwnedPathKey(documentPath))
        return {};
    const QFileInfo csv(m_continuedCsv);
    const QString path
        = CandidatesPathOf(csv.dir().filePath(csv.completeBaseName() + QStringLiteral(".txt")));
    return OwnedPathKey(path) == OwnedPathKey(decisionsPathFor(documentPath)) ? QString() : path;
}

bool LogSession::keepDecisionsBeforeClosing()
{
    const QString title = tr("Riradurid");
    while (!m_decisionsError.isEmpty()) {
        const int choice = m_dialogs.ask(m_dialogParent, title,
            tr("The fixation log was saved to \"%1\", but its decisions on candidates could not be "
               "written:\n%2\n\nWrite them elsewhere before the log closes, or keep a copy beside the "
               "recovery journals?")
                .arg(native(m_document->filePath()), m_decisionsError),
            { tr("Write Decisions Elsewhere..."), tr("Keep a Copy Beside the Journals") });
        if (choice != 0)
            break;
        const auto chosen = ChooseSavePath(m_dialogs, m_dialogParent, tr("Write the Decisions on Candidates"),
            { { QStringLiteral("CSV (*.csv)"), QStringLiteral("csv") } });
        if (!chosen)
            continue;
        // The save dialog asked before a file of that name is replaced.
        const FileWriteResult written = m_owned.write(
            chosen->path, CandidateDecisionsBytes(m_lines.decisions()), OwnedFiles::Replace::Confirmed);
        m_decisionsError = written.ok ? QString() : tr("\"%1\": %2").arg(native(chosen->path), written.error);
        if (written.ok)
            say(tr("The decisions on candidates were written to %1.").arg(native(chosen->path)));
    }
    if (m_decisionsError.isEmpty())
        return true;
    // Not one decision is dropped without a copy: it goes beside the journals, as a discarded log does.
    const QString folder = m_journal.folder();
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(
        QStringLiteral("kept-decisions-%1.candidates.csv")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))));
    const FileWriteResult kept = WriteFileDurably(copy, CandidateDecisionsBytes(m_lines.decisions()));
    if (!kept.ok)
        return false;
    say(tr("The decisions on candidates are kept in %1.").arg(native(copy)));
    m_dialogs.message(m_dialogParent, title,
        tr("The decisions on candidates could not be written beside the log; a copy of them is kept in "
           "\"%1\".")
            .arg(native(copy)),
        Dialogs::Icon::Information);
    return true;
}

} // namespace rira
