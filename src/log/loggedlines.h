// The structured lines of the open log, in the order they were logged, and the lines Undo took back
// (for Redo, until the next line is logged). Each line has a tag that finds its text in the
// document.
#pragma once

#include "log/journal.h"
#include "log/logdocument.h"
#include "log/logentry.h"

#include <QByteArray>
#include <QHash>

#include <optional>
#include <vector>

namespace rira {

class LoggedLines {
public:
    struct Line {
        LogEntry entry;
        QByteArray encoded; // EncodeLogEntry(entry), kept for the journal
        int tag = 0;
        QString text; // the line as it went into the document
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
    bool canUndo() const { return m_lines.size() > m_kept; }
    // The lines so far stay: Undo takes back only lines added after them.
    void keepAll() { m_kept = m_lines.size(); }
    std::size_t keptLines() const { return m_kept; }
    bool canRedo() const { return !m_undone.empty(); }
    // The most recent line, taken off; the caller removes its text and hands both to pushUndone.
    Line takeLast();
    void pushUndone(Undone undone) { m_undone.push_back(std::move(undone)); }
    // The line Undo took back last, to be put back (with its old tag) by the caller.
    Undone takeUndone();
    void putBack(Line line) { m_lines.push_back(std::move(line)); }

    const std::vector<Line>& lines() const { return m_lines; }
    std::vector<LogEntry> entries() const;
    QString videoFile() const { return m_videoFile; }
    QString dataFile() const { return m_dataFile; }

    // Lines from a journal; `tags` receives (tag, paragraph) of those whose text is in the document.
    void restore(const Journal& journal, std::vector<std::pair<int, int>>* tags);
    // The journal's lines, with the paragraphs the document gives for the tags.
    std::vector<EncodedJournalLine> journalLines(const std::vector<std::pair<int, int>>& tagParagraphs) const;

private:
    std::vector<Line> m_lines;
    std::vector<Undone> m_undone;
    int m_nextTag = 0;
    std::size_t m_kept = 0;
    QString m_videoFile;
    QString m_dataFile;
};

} // namespace rira
