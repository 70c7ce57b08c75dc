// The CSV log reader under the fuzzer: whatever the bytes, a refusal says where, and a log it accepts,
// written out again by the export and read back, writes the same bytes a second time.
#include "fuzzcheck.h"
#include "fuzzentries.h"

#include "log/csvlogreader.h"
#include "log/csvwriter.h"

#include <QByteArray>

#include <string>

namespace rira::fuzz {

namespace {

    std::vector<LogEntry> entriesOf(const CsvLogReadResult& read)
    {
        std::vector<LogEntry> entries;
        entries.reserve(read.lines.size());
        for (const CsvLogLine& line : read.lines)
            entries.push_back(line.entry);
        return entries;
    }

} // namespace

void CsvLog(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const CsvLogReadResult read = ReadCsvLogBytes(bytes, QStringLiteral("log.csv"));
    if (read.error) {
        check(read.lines.empty(), "a refused log still has lines");
        check(read.error->line >= 0 && read.error->column >= 0, "a refusal without a place");
        check(!read.error->reason.isEmpty(), "a refusal without a reason");
        return;
    }
    int previous = 0;
    for (const CsvLogLine& line : read.lines) {
        check(line.fileLine > previous, "rows out of line order");
        check(!line.endFrame || *line.endFrame >= line.videoFrame, "an end before the start accepted");
        previous = line.fileLine;
    }
    const QByteArray once = LogCsvBytes(entriesOf(read));
    const CsvLogReadResult again = ReadCsvLogBytes(once, QStringLiteral("again.csv"));
    if (again.error)
        fault("the export of an accepted log is refused", again.error->message().toStdString());
    check(again.lines.size() == read.lines.size(), "rows lost in a round trip");
    const QByteArray twice = LogCsvBytes(entriesOf(again));
    check(once == twice, "a second round trip writes other bytes",
        std::string_view(twice.constData(), static_cast<std::size_t>(twice.size())));
}

} // namespace rira::fuzz
