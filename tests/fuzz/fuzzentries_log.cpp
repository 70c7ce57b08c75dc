// The log's outside formats under the fuzzer: the recovery journal (read from whatever a crash or a
// disk left) and the CSV export (read by statistics programs).
#include "fuzzcheck.h"
#include "fuzzentries.h"

#include "log/csvwriter.h"
#include "log/journal.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace rira::fuzz {

namespace {

    std::string utf8(const QString& text) { return text.toStdString(); }

    // Everything a journal holds, compared as it is written: times by their text with offset, so
    // that a time read back at another offset counts as different.
    bool sameEntry(const LogEntry& a, const LogEntry& b)
    {
        return a == b && IsoTimeWithOffset(a.loggedAt) == IsoTimeWithOffset(b.loggedAt);
    }

    bool sameJournal(const rira::Journal& a, const rira::Journal& b)
    {
        if (a.viewerPid != b.viewerPid || a.writtenAt != b.writtenAt
            || IsoTimeWithOffset(a.writtenAt) != IsoTimeWithOffset(b.writtenAt) || a.videoFile != b.videoFile
            || a.dataFile != b.dataFile || a.filePath != b.filePath || a.fileFormat != b.fileFormat
            || a.cursor != b.cursor || a.paragraphs != b.paragraphs || a.lines.size() != b.lines.size())
            return false;
        for (std::size_t i = 0; i < a.lines.size(); ++i) {
            if (a.lines[i].paragraph != b.lines[i].paragraph || !sameEntry(a.lines[i].entry, b.lines[i].entry))
                return false;
        }
        return true;
    }

    // An RFC 4180 reader, strict about what the writer promises: records end with CRLF (the last
    // one too), a field is either quoted (inner quotes doubled, nothing after the closing quote but
    // a comma or the line end) or holds no comma, quote, CR or LF. An empty line is no record, as
    // the statistics programs read it. nullopt when the bytes break a rule.
    std::optional<std::vector<QStringList>> readCsv(const QByteArray& bytes, std::string* why)
    {
        std::vector<QStringList> rows;
        QStringList row;
        QByteArray field;
        qsizetype i = 0;
        const qsizetype n = bytes.size();
        auto fail = [&](const char* what) {
            *why = std::string(what) + " at byte " + std::to_string(i);
            return std::nullopt;
        };
        bool lineStart = true;
        while (i < n) {
            if (lineStart && bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
                i += 2; // an empty line
                continue;
            }
            lineStart = false;
            field.clear();
            if (bytes[i] == '"') {
                for (++i;; ++i) {
                    if (i >= n)
                        return fail("a quoted field is not closed");
                    if (bytes[i] == '"') {
                        if (i + 1 < n && bytes[i + 1] == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += bytes[i];
                }
            } else {
                for (; i < n && bytes[i] != ',' && bytes[i] != '\r' && bytes[i] != '\n'; ++i) {
                    if (bytes[i] == '"')
                        return fail("a quote inside an unquoted field");
                    field += bytes[i];
                }
            }
            row << QString::fromUtf8(field);
            if (i >= n)
                return fail("the last record has no line end");
            if (bytes[i] == ',') {
                ++i;
                continue;
            }
            if (bytes[i] != '\r' || i + 1 >= n || bytes[i + 1] != '\n')
                return fail("a field goes on after its closing quote, or a bare CR or LF");
            i += 2;
            rows.push_back(row);
            row.clear();
            lineStart = true;
        }
        return rows;
    }

    std::string show(const std::vector<QStringList>& rows)
    {
        std::string out;
        for (const QStringList& row : rows)
            out += utf8(row.join(QStringLiteral("|"))) + "\n";
        return out;
    }

    // A double from up to eight bytes of `text` (any value, NaN and infinities among them).
    std::optional<double> numberFrom(const QByteArray& text)
    {
        if (text.isEmpty())
            return std::nullopt;
        char bytes[sizeof(double)] = {};
        std::memcpy(bytes, text.constData(), std::min<std::size_t>(sizeof bytes, static_cast<std::size_t>(text.size())));
        double v = 0;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }

    // A number cell: empty for no number, else plain digits that read back within `step` / 2 of the
    // value (exactly, for step 0).
    void checkNumberCell(const QString& cell, std::optional<double> value, double step, const char* column)
    {
        if (!value || !std::isfinite(*value)) {
            check(cell.isEmpty(), "no number is an empty cell", utf8(cell));
            return;
        }
        static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        check(plain.match(cell).hasMatch(), "a number is plain digits with '.'", utf8(cell));
        const std::string text = utf8(cell);
        double back = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
        check(error == std::errc() && end == text.data() + text.size(), "a number cell reads as a number", text);
        const double allowed = step / 2 + std::fabs(*value) * 4 * std::numeric_limits<double>::epsilon();
        check(back == *value || std::fabs(back - *value) <= allowed, column, text + " for " + std::to_string(*value));
    }

} // namespace

void Journal(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const JournalReadResult read = ReadJournal(bytes);
    if (!read.journal) {
        // "line 3, column 17: ..." or a member's path such as "lines[4].entry.memo: ...".
        static const QRegularExpression located(QStringLiteral(
            "^(line [1-9][0-9]*, column [1-9][0-9]*|[a-z_]+(\\[[0-9]+\\])?(\\.[a-z_]+(\\[[0-9]+\\])?)*): \\S"));
        check(located.match(read.error).hasMatch(), "a refusal says where", utf8(read.error));
        return;
    }
    check(read.error.isEmpty(), "an accepted journal comes with no reason", utf8(read.error));
    const QByteArray written = JournalBytes(*read.journal);
    const JournalReadResult again = ReadJournal(written);
    check(again.journal.has_value(), "a journal written back reads again", utf8(again.error));
    check(sameJournal(*read.journal, *again.journal), "a journal written back reads the same",
        written.toStdString());
    check(JournalBytes(*again.journal) == written, "a journal written again gives the same bytes", written.toStdString());
}

void Csv(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const bool entries = data[0] & 1;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    std::vector<QStringList> rows;
    std::vector<QByteArrayList> rawRows;
    for (const QByteArray& row : input.split('\x1e')) {
        rawRows.push_back(row.split('\x1f'));
        QStringList fields;
        for (const QByteArray& field : rawRows.back())
            fields << QString::fromUtf8(field);
        rows.push_back(fields);
    }

    std::vector<QStringList> expected;
    std::vector<LogEntry> logEntries;
    QByteArray bytes;
    if (!entries) {
        for (const QStringList& row : rows)
            bytes += CsvRow(row);
        expected = rows;
    } else {
        // One entry a row: its fields fill the texts in turn, and their bytes make the numbers.
        expected.push_back(LogCsvColumns());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const QStringList& f = rows[r];
            const QByteArrayList& raw = rawRows[r];
            auto text = [&](int k) { return k < f.size() ? f[k] : QString(); };
            auto number = [&](int k) { return k < raw.size() ? numberFrom(raw[k]) : std::nullopt; };
            LogEntry e;
            e.signPost = text(0);
            e.fixation = text(1);
            e.distanceMetres = number(2);
            e.videoFrame = text(3);
            e.videoTimeSeconds = number(4);
            e.dataLine = text(5);
            if (const auto real = number(6); real && std::isfinite(*real) && std::fabs(*real) < 2e9)
                e.realLine = static_cast<std::int32_t>(*real);
            e.gpsTime = text(7);
            e.latitude = number(8);
            e.longitude = number(9);
            e.memo = text(10);
            e.videoFile = text(11);
            e.dataFile = text(12);
            if (const auto when = number(13); when && std::isfinite(*when) && std::fabs(*when) < 1e13)
                e.loggedAt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*when), Qt::OffsetFromUTC,
                    static_cast<int>(std::fmod(std::fabs(*when), 14.0 * 3600.0)) / 60 * 60);
            logEntries.push_back(e);
            expected.push_back(LogCsvCells(e));
        }
        bytes = LogCsvBytes(logEntries);
    }

    std::string why;
    const auto read = readCsv(bytes, &why);
    check(read.has_value(), "the written CSV follows RFC 4180", why + ": " + bytes.toStdString());
    check(*read == expected, "the CSV reads back as written", show(*read) + "--- written:\n" + show(expected));
    check(QString::fromUtf8(bytes).toUtf8() == bytes, "the CSV is UTF-8", bytes.toStdString());

    if (entries) {
        for (std::size_t r = 0; r < logEntries.size(); ++r) {
            const LogEntry& e = logEntries[r];
            const QStringList& cells = (*read)[r + 1];
            checkNumberCell(cells[2], e.distanceMetres, 0, "distance_m reads back to its value");
            checkNumberCell(cells[4], e.videoTimeSeconds, 1e-6, "video_time_s reads back to the microsecond");
            checkNumberCell(cells[8], e.latitude, 1e-8, "latitude reads back to 1e-8 degree");
            checkNumberCell(cells[9], e.longitude, 1e-8, "longitude reads back to 1e-8 degree");
        }
    }
}

} // namespace rira::fuzz
