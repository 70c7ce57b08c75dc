// The structured lines of the open log, in the order they were logged, the decisions taken on the
// tracker's candidates, and the steps Undo took back (for Redo, until the next line is logged or
// ended or the next decision taken). Each line has a tag that finds its text in the document. The
// undo history is one list of steps in the order they were taken: a line logged, an End Fixation on
// the most recent line, a candidate rejected, a candidate scored (its line, its end and its decision
// together). After a recovery, a line's recovered end is one such step.
#pragma once

#include "log/candidatedecisions.h"
#include "log/journal.h"
#include "log/logdocument.h"
#include "log/logentry.h"

#include <QByteArray>
#include <QHash>

#include <optional>
#include <variant>
#include <vector>

namespace rira {

class LoggedLines {
public:
    struct Line {
        LogEntry entry;
        QByteArray encoded; // EncodeLogEntry(entry), kept for the journal
        int tag = 0;
        QString text; // the line as it went into the document
        std::vector<LogEnd> endsBefore; // its end before each End Fixation still to undo, oldest first
    };
    struct Undone {
        Line line;
        std::optional<RemovedLine> text; // nothing when its text had been removed by hand
        std::optional<CandidateDecision> decision; // the scored candidate's, when the line scored one
    };
    enum class Step { Line, End, Decision, Scoring };

    // A new log: no lines; its header names these files.
    void start(const QString& videoFile, const QString& dataFile);
    void clear() { start({}, {}); }

    // A newly logged line, `text` in the document; returns its tag. What Undo took back can no
    // longer be redone.
    int add(LogEntry entry, const QString& text);

    // A scored candidate: its line (as add), its end (as setLastEnd) and its decision, one step.
    int addScoring(LogEntry entry, const QString& text, const LogEnd& end, const CandidateDecision& decision);
    // A rejected candidate (or any decision without a line), one step.
    void addDecision(const CandidateDecision& decision);

    // Lines and decisions before `keptLines()` and `keptDecisions()` (those a log was continued
    // from) are not taken back.
    bool canUndo() const { return !m_steps.empty(); }
    // The lines and decisions so far stay: Undo takes back only what is added after them.
    void keepAll();
    std::size_t keptLines() const { return m_kept; }
    std::size_t keptDecisions() const { return m_keptDecisions; }
    bool canRedo() const { return !m_undone.empty(); }
    // The step Undo takes back next; there must be one.
    Step lastStep() const { return m_steps.back(); }
    // The step Redo puts back next; there must be one.
    Step redoStep() const;
    // The most recent line (a Line or Scoring step), taken off with its decision; the caller removes
    // its text and hands it to pushUndone.
    Undone takeLast();
    void pushUndone(Undone undone) { m_undone.emplace_back(std::move(undone)); }
    // The line Undo took back last, to be put back (with its old tag) by the caller.
    Undone takeUndone();
    void putBack(Undone undone);
    // Takes back the most recent Decision step; returns the decision.
    CandidateDecision undoDecision();
    // Puts back the decision Undo took back last.
    CandidateDecision redoDecision();

    const std::vector<CandidateDecision>& decisions() const { return m_decisions; }
    // Whether `candidateId` has a decision (one not taken back).
    bool isDecided(const QString& candidateId) const;
    // Decisions read with a continued log; they are kept by keepAll() with the lines.
    void setDecisions(std::vector<CandidateDecision> decisions);
    // The decisions as the journal holds them.
    std::vector<JournalDecision> journalDecisions() const;

    // End Fixation: `end` becomes the most recent line's end, one step of the undo history. What
    // Undo took back can no longer be redone. There must be a line.
    void setLastEnd(const LogEnd& end);
    // The most recent step is an End Fixation (Undo gives the last line its end before).
    bool lastStepIsEnd() const { return !m_steps.empty() && m_steps.back() == Step::End; }
    // Takes back the most recent End Fixation; returns the end it had set.
    LogEnd undoEnd();
    // The next Redo is an End Fixation: it sets `redoEnd()` on the most recent line again.
    bool redoIsEnd() const { return !m_undone.empty() && redoStep() == Step::End; }
    LogEnd redoEnd();

    const std::vector<Line>& lines() const { return m_lines; }
    std::vector<LogEntry> entries() const;
    QString videoFile() const { return m_videoFile; }
    QString dataFile() const { return m_dataFile; }

    // Lines and decisions from a journal, its leading kept ones kept again; `tags` receives (tag,
    // paragraph) of the lines whose text is in the document.
    void restore(const Journal& journal, std::vector<std::pair<int, int>>* tags);
    // The journal's lines, with the paragraphs the document gives for the tags.
    std::vector<EncodedJournalLine> journalLines(const std::vector<std::pair<int, int>>& tagParagraphs) const;

private:
    void applyEnd(const LogEnd& end);
    int addLine(LogEntry entry, const QString& text);
    void pushDecision(const CandidateDecision& decision, std::size_t linesBefore);

    std::vector<Line> m_lines;
    std::vector<CandidateDecision> m_decisions; // in the order taken
    std::vector<int> m_decisionLines; // per decision: the lines logged when it was taken
    std::vector<Step> m_steps; // what Undo takes back, oldest first
    // A line taken back, an end taken back, or a decision taken back.
    std::vector<std::variant<Undone, LogEnd, CandidateDecision>> m_undone;
    int m_nextTag = 0;
    std::size_t m_kept = 0;
    std::size_t m_keptDecisions = 0;
    QString m_videoFile;
    QString m_dataFile;
};

} // namespace rira
