/*
 * Turns log entries into the bytes of a CSV file. Each entry becomes a list of cell texts in a
 * fixed column order, a layout may then rearrange these and slot in another program's cells, and
 * the row is quoted, joined and encoded as UTF-8. Column names and cells are matched by position
 * alone, so the two lists must change together. Whole files are put together by the row cache,
 * which the plain functions use once and throw away.
 */
#include "log/csvwriter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace rira {

namespace {

    // Decimal degrees to 1e-8 (about a millimetre): finer than a DDMM.MMMMM record holds, and short.
    constexpr double kDegreeSteps = 1e8;
    // Seconds to the microsecond: finer than any frame rate, and short.
    constexpr double kSecondSteps = 1e6;

    // Rounds to the nearest 1/steps: with 1e8 steps, 48.123456789 scales to 4812345678.9, rounds
    // to 4812345679 and comes back as 48.12345679. Missing and non-finite values pass through, for
    // CsvNumber to turn into empty cells.
    std::optional<double> rounded(std::optional<double> value, double steps)
    {
        // A value this large has no digits below the step to round away, and scaling it could
        // overflow to infinity, which would leave its cell empty.
        if (!value || !std::isfinite(*value) || std::fabs(*value) * steps >= 0x1p52)
            return value;
        return std::round(*value * steps) / steps;
    }

} // namespace

QString CsvField(const QString& value)
{
    // Outer spaces need no quotes by RFC 4180, but some readers trim them from a bare field.
    const bool quoted = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"'))
        || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))
        || value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' '));
    if (!quoted)
        return value;
    QString inner = value;
    // Inner quotes are doubled before the outer pair goes on, or the outer ones would be doubled
    // too: a "b" becomes "a ""b""".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QByteArray CsvRow(const QStringList& fields)
{
    // A row of one empty field would be an empty line, which CSV readers skip.
    if (fields.size() == 1 && fields.front().isEmpty())
        return QByteArrayLiteral("\"\"\r\n");
    QString row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += QLatin1Char(',');
        row += CsvField(fields[i]);
    }
    row += QStringLiteral("\r\n");
    return row.toUtf8();
}

QString CsvNumber(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return {};
    std::array<char, 400> buffer {}; // fixed notation of the largest double
    // to_chars ignores the locale, so the point stays '.', and without a precision it gives the
    // fewest digits that read back to the same double.
    const auto [end, error]
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value, std::chars_format::fixed);
    if (error != std::errc())
        return {};
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

QStringList LogCsvColumns()
{
    // LogCsvCells must give its cells in this same order: 14 here, the 7 of the fixation's end,
    // then candidate_id.
    return QStringList { QStringLiteral("sign_post"), QStringLiteral("fixation"),
        QStringLiteral("distance_m"), QStringLiteral("video_frame"), QStringLiteral("video_time_s"),
        QStringLiteral("data_line"), QStringLiteral("real_line"), QStringLiteral("gps_time"),
        QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("memo"),
        QStringLiteral("video_file"), QStringLiteral("data_file"), QStringLiteral("logged_at") }
    + LogCsvEndColumns() + QStringList { QStringLiteral("candidate_id") };
}

QStringList LogCsvEndColumns()
{
    return { QStringLiteral("end_frame"), QStringLiteral("end_video_time_s"), QStringLiteral("end_data_line"),
        QStringLiteral("start_distance_m"), QStringLiteral("end_distance_m"), QStringLiteral("duration_s"),
        QStringLiteral("start_speed_kmh") };
}

QStringList LogCsvCells(const LogEntry& e)
{
    std::optional<double> duration;
    bool isFrame = false;
    const qint64 start = e.videoFrame.trimmed().toLongLong(&isFrame);
    // Both end frames count: frames 100 to 104 at 0.04 s last 5 periods, 0.2 s. With an end but a
    // start that is not a number there is no count, so the cell stays empty; without an end the
    // start does not matter.
    if (e.framePeriodSeconds && (isFrame || !e.endFrame))
        duration = static_cast<double>(e.endFrame ? *e.endFrame - start + 1 : 1) * *e.framePeriodSeconds;
    return {
        e.signPost,
        e.fixation.trimmed(),
        CsvNumber(e.distanceMetres),
        e.videoFrame.trimmed(),
        CsvNumber(rounded(e.videoTimeSeconds, kSecondSteps)),
        e.dataLine.trimmed(),
        e.realLine ? QString::number(*e.realLine) : QString(),
        e.gpsTime,
        CsvNumber(rounded(e.latitude, kDegreeSteps)),
        CsvNumber(rounded(e.longitude, kDegreeSteps)),
        e.memo,
        e.videoFile,
        e.dataFile,
        e.loggedAt.isValid() ? IsoTimeWithOffset(e.loggedAt) : QString(),
        e.endFrame ? QString::number(*e.endFrame) : QString(),
        CsvNumber(rounded(e.endVideoTimeSeconds, kSecondSteps)),
        e.endDataLine ? QString::number(*e.endDataLine) : QString(),
        CsvNumber(e.startDistanceMetres),
        CsvNumber(e.endDistanceMetres),
        CsvNumber(rounded(duration, kSecondSteps)),
        CsvNumber(e.startSpeedKmh),
        e.candidateId,
    };
}

QByteArray LogCsvBytes(const std::vector<LogEntry>& entries)
{
    return LogCsvBytes(entries, CsvLayout {});
}

namespace {

    // The columns a layout writes, and for each its index among the log's own (-1 for an added one).
    std::pair<QStringList, std::vector<qsizetype>> layoutColumns(const CsvLayout& layout)
    {
        const QStringList ours = LogCsvColumns();
        if (layout.isPlain()) {
            std::vector<qsizetype> place(static_cast<std::size_t>(ours.size()));
            for (qsizetype i = 0; i < ours.size(); ++i)
                place[static_cast<std::size_t>(i)] = i;
            return { ours, place };
        }
        QStringList columns = layout.columns;
        // The log's own columns that the file lacks go last, so none of an entry's values is
        // dropped.
        for (const QString& column : ours)
            if (!columns.contains(column))
                columns.append(column);
        std::vector<qsizetype> place;
        // For a file with video_frame, note, memo the places begin 3, -1, 10.
        for (const QString& column : columns)
            place.push_back(ours.indexOf(column));
        return { columns, place };
    }

    // Added cells belong to entries by index alone; a line past the stored ones gets null and so
    // empty cells.
    const QStringList* addedCellsOf(const CsvLayout& layout, std::size_t line)
    {
        return line < layout.addedCells.size() ? &layout.addedCells[line] : nullptr;
    }

    QByteArray rowBytes(const LogEntry& entry, const QStringList* added, const std::vector<qsizetype>& place, bool plain)
    {
        const QStringList cells = LogCsvCells(entry);
        if (plain)
            return CsvRow(cells);
        QStringList row;
        qsizetype next = 0;
        for (const qsizetype at : place) {
            if (at >= 0)
                row.append(cells[at]);
            else
                row.append(added && next < added->size() ? added->at(next) : QString());
            // Only an added column uses up an added cell, so these stay in step wherever the log's
            // own columns stand between them.
            next += at < 0 ? 1 : 0;
        }
        return CsvRow(row);
    }

} // namespace

QByteArray LogCsvBytes(const std::vector<LogEntry>& entries, const CsvLayout& layout)
{
    LogCsvRowCache rows;
    return rows.bytes(entries, layout);
}

QByteArray LogCsvRowCache::bytes(const std::vector<LogEntry>& entries, const CsvLayout& layout)
{
    const auto [columns, place] = layoutColumns(layout);
    // The places follow from the column names alone, so the same names in the same order mean that
    // kept rows still fit.
    if (columns != m_columns) {
        m_columns = columns;
        m_rows.clear();
    }
    QByteArray bytes = CsvRow(columns);
    // Rows past a shorter log are dropped, and new ones start with made false, so they are built
    // below.
    m_rows.resize(entries.size());
    for (std::size_t line = 0; line < entries.size(); ++line) {
        const QStringList* added = addedCellsOf(layout, line);
        Row& row = m_rows[line];
        const QStringList addedNow = added ? *added : QStringList();
        // Rows are compared by position: a line added at the end costs one new row, while one
        // inserted earlier shifts those after it, and they are made again.
        if (!row.made || !(row.entry == entries[line]) || row.added != addedNow) {
            row.entry = entries[line];
            row.added = addedNow;
            row.bytes = rowBytes(entries[line], added, place, layout.isPlain());
            row.made = true;
        }
        bytes += row.bytes;
    }
    return bytes;
}

} // namespace rira
