// The structured lines of the open log, in the order they were logged, and the steps Undo took back
// (for Redo, until the next line is logged or ended). Each line has a tag that finds its text in the
// document. The undo history is the lines in order, each followed by the End Fixations set on it
// while it was the most recent line (after a recovery, a line's recovered end is one such step).
#pragma once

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
    };

    // A new log: no lines; its header names these files.
    void start(const QString& videoFile, const QString& dataFile);
    void clear() { start({}, {}); }

    // A newly logged line, `text` in the document; returns its tag. What Undo took back can no
    // longer be redone.
    int add(LogEntry entry, const QString& text);

    // Lines before `keptLines()` (those a log was continued from) are not taken back.
    bool canUndo() const { return m_lines.size() > m_kept || lastStepIsEnd(); }
    // The lines so far stay: Undo takes back only lines added after them.
    void keepAll() { m_kept = m_lines.size(); }
    std::size_t keptLines() const { return m_kept; }
    bool canRedo() const { return !m_undone.empty(); }
    // The most recent line, taken off; the caller removes its text and hands both to pushUndone.
    Line takeLast();
    void pushUndone(Undone undone) { m_undone.emplace_back(std::move(undone)); }
    // The line Undo took back last, to be put back (with its old tag) by the caller.
    Undone takeUndone();
    void putBack(Line line) { m_lines.push_back(std::move(line)); }

    // End Fixation: `end` becomes the most recent line's end, one step of the undo history. What
    // Undo took back can no longer be redone. There must be a line.
    void setLastEnd(const LogEnd& end);
    // The most recent step is an End Fixation (Undo gives the last line its end before).
    bool lastStepIsEnd() const { return !m_lines.empty() && !m_lines.back().endsBefore.empty(); }
    // Takes back the most recent End Fixation; returns the end it had set.
    LogEnd undoEnd();
    // The next Redo is an End Fixation: it sets `redoEnd()` on the most recent line again.
    bool redoIsEnd() const { return !m_undone.empty() && std::holds_alternative<LogEnd>(m_undone.back()); }
    LogEnd redoEnd();

    const std::vector<Line>& lines() const { return m_lines; }
    std::vector<LogEntry> entries() const;
    QString videoFile() const { return m_videoFile; }
    QString dataFile() const { return m_dataFile; }

    // Lines from a journal, its leading kept lines kept again; `tags` receives (tag, paragraph) of
    // those whose text is in the document.
    void restore(const Journal& journal, std::vector<std::pair<int, int>>* tags);
    // The journal's lines, with the paragraphs the document gives for the tags.
    std::vector<EncodedJournalLine> journalLines(const std::vector<std::pair<int, int>>& tagParagraphs) const;

private:
    void applyEnd(const LogEnd& end);

    std::vector<Line> m_lines;
    std::vector<std::variant<Undone, LogEnd>> m_undone; // a line taken back, or an end taken back
    int m_nextTag = 0;
    std::size_t m_kept = 0;
    QString m_videoFile;
    QString m_dataFile;
};

} // namespace rira
