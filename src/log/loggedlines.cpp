/*
 * Keeps a log's lines and candidate decisions together with the history that Undo and Redo walk
 * through. m_steps lists what was done, in order; m_undone holds what was taken back, and adding a
 * line, a decision or an end empties it. A caller must first find out which kind of step is next
 * and then call the method for that kind, because these methods take the last element without
 * checking that there is one. m_decisions and m_decisionLines run side by side and must grow and
 * shrink together. restore rebuilds this state from a journal.
 */
#include "log/loggedlines.h"

#include <algorithm>

namespace rira {

void LoggedLines::start(const QString& videoFile, const QString& dataFile)
{
    m_lines.clear();
    m_decisions.clear();
    m_decisionLines.clear();
    m_steps.clear();
    m_undone.clear();
    m_nextTag = 0;
    m_kept = 0;
    m_keptDecisions = 0;
    m_videoFile = videoFile;
    m_dataFile = dataFile;
}

// Adds the line without recording a step: add and addScoring push different steps after it, and
// restore works out the steps later.
int LoggedLines::addLine(LogEntry entry, const QString& text)
{
    m_undone.clear();
    // Encoded before the entry is moved from. The encoded form is kept with the line so that
    // journalLines need not encode the whole log again; whatever changes the entry must renew it.
    QByteArray encoded = EncodeLogEntry(entry);
    m_lines.push_back({ std::move(entry), std::move(encoded), m_nextTag, text, {} });
    return m_nextTag++;
}

int LoggedLines::add(LogEntry entry, const QString& text)
{
    const int tag = addLine(std::move(entry), text);
    m_steps.push_back(Step::Line);
    return tag;
}

// The count of lines logged before the decision places it among them, which is how restore can put
// the steps back in order.
void LoggedLines::pushDecision(const CandidateDecision& decision, std::size_t linesBefore)
{
    m_decisions.push_back(decision);
    m_decisionLines.push_back(static_cast<int>(linesBefore));
}

// The line, its end and the decision make one step, so a single Undo takes all three back. The end
// goes through applyEnd and not setLastEnd, which would add a step of its own.
int LoggedLines::addScoring(
    LogEntry entry, const QString& text, const LogEnd& end, const CandidateDecision& decision)
{
    const int tag = addLine(std::move(entry), text);
    applyEnd(end);
    pushDecision(decision, m_lines.size() - 1); // the lines before its own
    m_steps.push_back(Step::Scoring);
    return tag;
}

void LoggedLines::addDecision(const CandidateDecision& decision)
{
    m_undone.clear();
    pushDecision(decision, m_lines.size());
    m_steps.push_back(Step::Decision);
}

// Emptying the steps puts everything logged so far out of Undo's reach. The two counts tell
// restore where the history starts.
void LoggedLines::keepAll()
{
    m_kept = m_lines.size();
    m_keptDecisions = m_decisions.size();
    m_steps.clear();
}

// Tells the caller which redo method fits the top of m_undone, which must not be empty. A whole
// line counts as a scoring when a decision was taken back with it.
LoggedLines::Step LoggedLines::redoStep() const
{
    const auto& next = m_undone.back();
    if (std::holds_alternative<LogEnd>(next))
        return Step::End;
    if (std::holds_alternative<CandidateDecision>(next))
        return Step::Decision;
    return std::get<Undone>(next).decision ? Step::Scoring : Step::Line;
}

// For a last step of Line or Scoring. The line leaves with its tag and its earlier ends, so
// putBack can return it unchanged. It is handed to the caller and not placed on m_undone here.
LoggedLines::Undone LoggedLines::takeLast()
{
    Undone undone;
    if (m_steps.back() == Step::Scoring) {
        undone.decision = m_decisions.back();
        m_decisions.pop_back();
        m_decisionLines.pop_back();
    }
    m_steps.pop_back();
    undone.line = std::move(m_lines.back());
    m_lines.pop_back();
    return undone;
}

LoggedLines::Undone LoggedLines::takeUndone()
{
    // std::get throws when the top is an end or a decision, so redoStep has to be asked first.
    Undone undone = std::get<Undone>(std::move(m_undone.back()));
    m_undone.pop_back();
    return undone;
}

// Does not go through addLine, which would give the line a new tag and empty m_undone, losing the
// steps still to be redone.
void LoggedLines::putBack(Undone undone)
{
    m_lines.push_back(std::move(undone.line));
    if (undone.decision) {
        // The line is already in, so it is not counted: a scoring put back as the fifth line gets
        // 4, as addScoring gave it.
        pushDecision(*undone.decision, m_lines.size() - 1);
        m_steps.push_back(Step::Scoring);
    } else {
        m_steps.push_back(Step::Line);
    }
}

CandidateDecision LoggedLines::undoDecision()
{
    CandidateDecision decision = m_decisions.back();
    m_decisions.pop_back();
    m_decisionLines.pop_back();
    m_steps.pop_back();
    m_undone.emplace_back(decision);
    return decision;
}

// Unlike addDecision this leaves the rest of m_undone alone, so that further steps can be redone.
CandidateDecision LoggedLines::redoDecision()
{
    CandidateDecision decision = std::get<CandidateDecision>(std::move(m_undone.back()));
    m_undone.pop_back();
    pushDecision(decision, m_lines.size());
    m_steps.push_back(Step::Decision);
    return decision;
}

bool LoggedLines::isDecided(const QString& candidateId) const
{
    return std::any_of(m_decisions.begin(), m_decisions.end(),
        [&](const CandidateDecision& d) { return d.candidateId == candidateId; });
}

void LoggedLines::setDecisions(std::vector<CandidateDecision> decisions)
{
    m_decisions.clear();
    m_decisionLines.clear();
    for (const CandidateDecision& decision : decisions) {
        m_decisions.push_back(decision);
        // Each is placed after the lines present now, and no step is recorded for it.
        m_decisionLines.push_back(static_cast<int>(m_lines.size()));
    }
}

std::vector<JournalDecision> LoggedLines::journalDecisions() const
{
    std::vector<JournalDecision> out;
    out.reserve(m_decisions.size());
    for (std::size_t i = 0; i < m_decisions.size(); ++i)
        out.push_back({ m_decisions[i], m_decisionLines[i] });
    return out;
}

void LoggedLines::setLastEnd(const LogEnd& end)
{
    m_undone.clear();
    applyEnd(end);
    m_steps.push_back(Step::End);
}

// Works on the last line, which must exist. The end it had, even an empty one, is pushed first;
// undoEnd relies on finding it there.
void LoggedLines::applyEnd(const LogEnd& end)
{
    Line& line = m_lines.back();
    line.endsBefore.push_back(EndOf(line.entry));
    SetEnd(line.entry, end);
    line.encoded = EncodeLogEntry(line.entry);
}

LogEnd LoggedLines::undoEnd()
{
    Line& line = m_lines.back();
    const LogEnd taken = EndOf(line.entry);
    SetEnd(line.entry, line.endsBefore.back());
    line.endsBefore.pop_back();
    line.encoded = EncodeLogEntry(line.entry);
    m_steps.pop_back();
    // The end taken back is saved for redoEnd, while the line returns to the one before it: with
    // ends 120 and then 130 set, the line has 120 again and 130 waits.
    m_undone.emplace_back(taken);
    return taken;
}

LogEnd LoggedLines::redoEnd()
{
    const LogEnd end = std::get<LogEnd>(m_undone.back());
    m_undone.pop_back();
    applyEnd(end);
    m_steps.push_back(Step::End);
    return end;
}

std::vector<LogEntry> LoggedLines::entries() const
{
    std::vector<LogEntry> entries;
    entries.reserve(m_lines.size());
    for (const Line& line : m_lines)
        entries.push_back(line.entry);
    return entries;
}

// Appends to `tags` the pairs RestoreDocument takes; a line whose paragraph is negative gets a tag
// but no pair.
void LoggedLines::restore(const Journal& journal, std::vector<std::pair<int, int>>* tags)
{
    start(journal.videoFile, journal.dataFile);
    for (const JournalLine& line : journal.lines) {
        // Older journals name no text: the line's paragraph holds it.
        const QString text = line.text ? *line.text : journal.paragraphs.value(line.paragraph);
        const int tag = addLine(line.entry, text);
        if (line.paragraph >= 0)
            tags->emplace_back(tag, line.paragraph);
    }
    // The count is held between 0 and the number of lines: 5 kept of 3 lines becomes 3, and -1
    // becomes 0.
    m_kept = std::min(static_cast<std::size_t>(std::max(journal.keptLines, 0)), m_lines.size());
    for (const JournalDecision& d : journal.decisions) {
        m_decisions.push_back(d.decision);
        m_decisionLines.push_back(d.linesBefore);
    }
    m_keptDecisions
        = std::min(static_cast<std::size_t>(std::max(journal.keptDecisions, 0)), m_decisions.size());
    // The history, rebuilt in the order the steps were taken: each line logged since the log was
    // continued (with its candidate's decision, when it scored one), the decisions taken between the
    // lines where they were taken. The journal keeps each line's end, not the ends it had before: an
    // end recovered on a line logged that day is one step of Undo, which leaves the line without an
    // end, as before the crash Undo took back the end before the line.
    // Whether decision `d` is the scoring of line `i`.
    const auto scores = [this](std::size_t d, std::size_t i) {
        return d < m_decisions.size() && i < m_lines.size() && m_decisions[d].state == CandidateState::Scored
            && !m_lines[i].entry.candidateId.isEmpty()
            && m_lines[i].entry.candidateId == m_decisions[d].candidateId;
    };
    std::size_t next = m_keptDecisions;
    // The decisions taken before line `i` was logged, other than its own scoring.
    const auto decisionsBefore = [&](std::size_t i) {
        // Stopping at the line's own scoring leaves that decision to the loop below, which joins
        // it with the line in one step.
        while (next < m_decisions.size() && static_cast<std::size_t>(m_decisionLines[next]) <= i
            && !scores(next, i)) {
            m_steps.push_back(Step::Decision);
            ++next;
        }
    };
    for (std::size_t i = m_kept; i < m_lines.size(); ++i) {
        decisionsBefore(i);
        Line& line = m_lines[i];
        const bool scored = scores(next, i);
        if (scored) {
            // Stands for the end addScoring replaced. The line's present end belongs to the
            // scoring step, so no End step follows.
            line.endsBefore.push_back(LogEnd {});
            m_steps.push_back(Step::Scoring);
            ++next;
        } else {
            m_steps.push_back(Step::Line);
            if (EndOf(line.entry) != LogEnd {}) {
                line.endsBefore.push_back(LogEnd {});
                m_steps.push_back(Step::End);
            }
        }
    }
    decisionsBefore(m_lines.size());
    // Reached by a decision whose count is larger than the number of lines, and by those queued
    // behind it.
    while (next < m_decisions.size()) { // none should be left; a step each, whatever they are
        m_steps.push_back(Step::Decision);
        ++next;
    }
}

std::vector<EncodedJournalLine> LoggedLines::journalLines(
    const std::vector<std::pair<int, int>>& tagParagraphs) const
{
    QHash<int, int> paragraphOf;
    paragraphOf.reserve(static_cast<qsizetype>(tagParagraphs.size()));
    for (const auto& [tag, paragraph] : tagParagraphs)
        paragraphOf.insert(tag, paragraph);
    std::vector<EncodedJournalLine> out;
    out.reserve(m_lines.size());
    // A line whose tag is not in the document is still written, with -1 for its paragraph, which
    // restore reads as having no place in the text.
    for (const Line& line : m_lines)
        out.push_back({ line.encoded, paragraphOf.value(line.tag, -1), line.text });
    return out;
}

} // namespace rira
