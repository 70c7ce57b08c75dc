// The structured log lines as CSV (RFC 4180): UTF-8, CRLF line ends, a header row of snake_case
// column names, '.' as the decimal point whatever the user's language, empty cells for empty values.
#pragma once

#include "log/logentry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace rira {

// One field as it stands in a CSV row: quoted (inner quotes doubled) when it holds a comma, a
// quote, a line break or a leading or trailing space, else as it is.
QString CsvField(const QString& value);

// One row: the fields quoted as needed, joined by commas, ending with CRLF, in UTF-8. A row of one
// empty field is written "" (an empty line is no row to a reader).
QByteArray CsvRow(const QStringList& fields);

// A number in its shortest form that reads back to the same value, with '.' for the decimal point
// and no digit grouping; "" for no value.
QString CsvNumber(std::optional<double> value);

// The column names, in order: sign_post, fixation, distance_m, video_frame, video_time_s,
// data_line, real_line, gps_time, latitude, longitude, memo, video_file, data_file, logged_at, after
// them those of LogCsvEndColumns(), and last candidate_id (the tracker's fixation a line scores; empty
// for a line logged by hand).
QStringList LogCsvColumns();

// The columns of the fixation's end and the values computed for a line: end_frame,
// end_video_time_s, end_data_line, start_distance_m, end_distance_m, duration_s, start_speed_kmh.
// A fixation from frame s to frame e lasts (e - s + 1) frame periods; one without an end lasts one
// and has empty end cells; duration_s is empty when the frame period is not known.
QStringList LogCsvEndColumns();

// The cells of one entry, in the order of LogCsvColumns().
QStringList LogCsvCells(const LogEntry& entry);

// The whole file: the header row, then one row per entry.
QByteArray LogCsvBytes(const std::vector<LogEntry>& entries);

// The columns of a CSV log as its file holds them, when another program reordered them or added
// its own: written back in that order, the added columns with their cells for the lines the file had
// (lines logged since get empty cells). Columns of the log's own that the file lacks come after.
struct CsvLayout {
    QStringList columns; // empty: LogCsvColumns()
    std::vector<QStringList> addedCells; // per line: the cells of the columns not the log's own, in order

    bool isPlain() const { return columns.isEmpty(); }
};
QByteArray LogCsvBytes(const std::vector<LogEntry>& entries, const CsvLayout& layout);

// LogCsvBytes for a file written again and again: the rows of the lines written last time are kept
// and only those of lines that changed since are made again (a long log's CSV at every save).
class LogCsvRowCache {
public:
    QByteArray bytes(const std::vector<LogEntry>& entries, const CsvLayout& layout);

private:
    struct Row {
        bool made = false;
        LogEntry entry;
        QStringList added; // the cells of the columns not the log's own
        QByteArray bytes;
    };
    QStringList m_columns; // those the rows were made for
    std::vector<Row> m_rows;
};

} // namespace rira
