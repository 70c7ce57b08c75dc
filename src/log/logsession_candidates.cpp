// The fixation candidates' decisions kept with the log: a scoring is its line and its end in one
// step of Undo / Redo, a rejection a step of its own.
#include "logsession.h"

#include "log/logentry.h"

#include <algorithm>

namespace rira {

LogSession::HistoryMark LogSession::historyMark() const
{
    const auto& lines = m_lines.lines();
    return { lines.size(), lines.empty() ? 0 : lines.back().endsBefore.size() };
}

bool LogSession::candidateUndoIsNext() const
{
    return !m_candidateSteps.empty() && m_candidateSteps.back().after == historyMark();
}

bool LogSession::candidateRedoIsNext() const
{
    if (m_candidateRedo.empty() || !(m_candidateRedo.back().before == historyMark()))
        return false;
    return !m_candidateRedo.back().scored || (m_open && m_lines.canRedo());
}

bool LogSession::scoreCandidate(const LogEntrySource& start, const LogEndSource& end)
{
    const HistoryMark before = historyMark();
    writeLine(start);
    const HistoryMark written = historyMark();
    if (written == before)
        return false;
    endFixation(end);
    if (historyMark() == written) {
        undo(); // the line without its end is taken back: nothing half done stays
        return false;
    }
    CandidateStep step { { start.candidateId, CandidateState::Scored, start.fields.signPost,
                             start.loggedAt.isValid() ? start.loggedAt : QDateTime::currentDateTime() },
        true, before, historyMark() };
    m_decisions.push_back(step.decision);
    m_candidateSteps.push_back(std::move(step));
    m_candidateRedo.clear();
    emit linesChanged();
    emit decisionsChanged();
    return true;
}

bool LogSession::rejectCandidate(const QString& candidateId)
{
    if (candidateId.isEmpty())
        return false;
    const HistoryMark mark = historyMark();
    CandidateStep step {
        { candidateId, CandidateState::Rejected, {}, QDateTime::currentDateTime() }, false, mark, mark
    };
    m_decisions.push_back(step.decision);
    m_candidateSteps.push_back(std::move(step));
    m_candidateRedo.clear();
    emit linesChanged();
    emit decisionsChanged();
    return true;
}

void LogSession::undoCandidate()
{
    CandidateStep step = std::move(m_candidateSteps.back());
    m_candidateSteps.pop_back();
    if (step.scored) {
        undo(); // the end
        undo(); // the line
    }
    const auto it = std::find_if(m_decisions.rbegin(), m_decisions.rend(),
        [&](const CandidateDecision& d) { return d.candidateId == step.decision.candidateId; });
    if (it != m_decisions.rend())
        m_decisions.erase(std::next(it).base());
    m_candidateRedo.push_back(std::move(step));
    emit linesChanged();
    emit decisionsChanged();
}

void LogSession::redoCandidate()
{
    CandidateStep step = std::move(m_candidateRedo.back());
    m_candidateRedo.pop_back();
    if (step.scored) {
        redo(); // the line
        redo(); // its end
    }
    m_decisions.push_back(step.decision);
    m_candidateSteps.push_back(std::move(step));
    emit linesChanged();
    emit decisionsChanged();
}

} // namespace rira
