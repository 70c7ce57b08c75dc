#include "log/loggedlines.h"

#include <algorithm>

namespace rira {

void LoggedLines::start(const QString& videoFile, const QString& dataFile)
{
    m_lines.clear();
    m_undone.clear();
    m_nextTag = 0;
    m_kept = 0;
    m_videoFile = videoFile;
    m_dataFile = dataFile;
}

int LoggedLines::add(LogEntry entry, const QString& text)
{
    m_undone.clear();
    QByteArray encoded = EncodeLogEntry(entry);
    m_lines.push_back({ std::move(entry), std::move(encoded), m_nextTag, text, {} });
    return m_nextTag++;
}

LoggedLines::Line LoggedLines::takeLast()
{
    Line line = std::move(m_lines.back());
    m_lines.pop_back();
    return line;
}

LoggedLines::Undone LoggedLines::takeUndone()
{
    Undone undone = std::get<Undone>(std::move(m_undone.back()));
    m_undone.pop_back();
    return undone;
}

void LoggedLines::setLastEnd(const LogEnd& end)
{
    m_undone.clear();
    applyEnd(end);
}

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
    m_undone.emplace_back(taken);
    return taken;
}

LogEnd LoggedLines::redoEnd()
{
    const LogEnd end = std::get<LogEnd>(m_undone.back());
    m_undone.pop_back();
    applyEnd(end);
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

void LoggedLines::restore(const Journal& journal, std::vector<std::pair<int, int>>* tags)
{
    start(journal.videoFile, journal.dataFile);
    for (const JournalLine& line : journal.lines) {
        // Older journals name no text: the line's paragraph holds it.
        const QString text = line.text ? *line.text : journal.paragraphs.value(line.paragraph);
        const int tag = add(line.entry, text);
        if (line.paragraph >= 0)
            tags->emplace_back(tag, line.paragraph);
    }
    m_kept = std::min(static_cast<std::size_t>(std::max(journal.keptLines, 0)), m_lines.size());
    // The journal keeps each line's end, not the ends it had before: an end recovered on a line
    // logged that day is one step of Undo, which leaves the line without an end, as before the crash
    // Undo took back the end before the line.
    for (std::size_t i = m_kept; i < m_lines.size(); ++i) {
        if (EndOf(m_lines[i].entry) != LogEnd {})
            m_lines[i].endsBefore.push_back(LogEnd {});
    }
}

std::vector<EncodedJournalLine> LoggedLines::journalLines(const std::vector<std::pair<int, int>>& tagParagraphs) const
{
    QHash<int, int> paragraphOf;
    paragraphOf.reserve(static_cast<qsizetype>(tagParagraphs.size()));
    for (const auto& [tag, paragraph] : tagParagraphs)
        paragraphOf.insert(tag, paragraph);
    std::vector<EncodedJournalLine> out;
    out.reserve(m_lines.size());
    for (const Line& line : m_lines)
        out.push_back({ line.encoded, paragraphOf.value(line.tag, -1), line.text });
    return out;
}

} // namespace rira
