// The candidates pass: the tracker's fixations scored on a sign post (a logged line, its end and the
// decision, one step) or rejected; the decisions' file beside the document (see logsession.h).
#include "log/logsession.h"

#include "log/candidatedecisions.h"
#include "log/continuedlog.h"
#include "log/durablefile.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/logline.h"
#include "track/postdistance.h"

#include <QDir>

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
    const bool started = !m_open;
    if (started)
        this->start(start.videoFile, start.dataFile);
    const CandidateDecision decision { id, CandidateState::Scored, post,
        start.loggedAt.isValid() ? start.loggedAt : QDateTime::currentDateTime() };
    const int tag = m_lines.addScoring(std::move(entry), line.chopped(1), ended, decision);
    m_document->InsertLoggedLine(line, tag);
    m_document->AdvanceParagraph();
    // The journal first, as for every logged line.
    if (started)
        persistFirstChange();
    else
        persistChange();
    say(tr("The candidate %1 is scored on sign post %2, frames %3 to %4.")
            .arg(id, post, start.fields.videoFrame.trimmed())
            .arg(ended.frame ? QString::number(*ended.frame) : QString()));
    emit linesChanged();
    emit decisionsChanged();
    return true;
}

bool LogSession::rejectCandidate(const QString& candidateId, const QString& videoFile, const QString& dataFile)
{
    const auto refuse = [this, &candidateId](const QString& why) {
        say(tr("The candidate %1 was not rejected: %2").arg(candidateId, why));
        return false;
    };
    if (candidateId.isEmpty())
        return refuse(tr("it has no id; nothing was changed."));
    if (m_open && m_lines.isDecided(candidateId))
        return refuse(tr("it is decided already; nothing was changed."));
    const bool started = !m_open;
    if (started)
        start(videoFile, dataFile);
    m_lines.addDecision({ candidateId, CandidateState::Rejected, {}, QDateTime::currentDateTime() });
    if (started)
        persistFirstChange();
    else
        persistChange();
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
    const std::vector<CandidateDecision>& decisions = m_lines.decisions();
    if (decisions.empty()) {
        // None left (all taken back): the log's own file goes, so that Continue Log brings none back.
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
    QString writtenTo;
    const FileWriteResult written = writeValuesTo(path, CandidateDecisionsBytes(decisions),
        UnusedNameBeside(path, QStringLiteral("saved apart")), &writtenTo);
    if (writtenTo != path) {
        m_decisionsFile = writtenTo;
        m_decisionsFileFor = documentPath;
    }
    return written.ok ? QString() : tr("\"%1\": %2").arg(native(writtenTo), written.error);
}

} // namespace rira
