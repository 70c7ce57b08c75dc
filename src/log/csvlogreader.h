// Reading back the CSV logs this program writes (see csvwriter.h): RFC 4180 fields (quoted fields
// may hold commas, doubled quotes and line breaks), UTF-8 with or without a byte-order mark, CRLF or
// LF line ends. Columns are found by their header names, so a table whose columns were reordered or
// added to by another program still reads. A log is read exactly or refused with the line and column
// at fault: every number column (the fixation number and the data line included) holds a number or
// nothing, and frame numbers lie between 0 and 2^31. One reader serves every command that reads a log:
// the report, the agreement and Continue Log.
#pragma once

#include "log/csvwriter.h"
#include "log/logentry.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace rira {

// One row of a CSV log: the values of its line as logged, with those of the fixation's end and the
// values computed for it (empty in a log written before fixations had an end; also kept in `entry`,
// its frame period as duration_s over the fixation's frames).
struct CsvLogLine {
    LogEntry entry;
    std::int64_t videoFrame = 0; // entry.videoFrame read as a number
    std::optional<std::int64_t> endFrame;
    std::optional<double> endVideoTimeSeconds;
    std::optional<std::int32_t> endDataLine;
    std::optional<double> startDistanceMetres;
    std::optional<double> endDistanceMetres;
    std::optional<double> durationSeconds;
    std::optional<double> startSpeedKmh;
    int fileLine = 0; // the line of the file the row starts on, 1-based
    QStringList addedCells; // the cells of the columns not the log's own (another program's), in order

    friend bool operator==(const CsvLogLine&, const CsvLogLine&) = default;
};

// Where and why a CSV log was refused.
struct CsvLogError {
    QString file;
    int line = 0; // 1-based; 0 when the file as a whole is at fault
    int column = 0; // 1-based; 0 when the row or file as a whole is at fault
    QString columnName; // the header's name of that column, when there is one
    QString reason;

    // "log.csv, line 4, column 3 (distance_m): "12,5" is not a number"
    QString message() const;
};

struct CsvLogReadResult {
    std::vector<CsvLogLine> lines; // in file order
    bool hasEndColumns = false; // the log has the columns of fixation ends and computed values
    QStringList columns; // the header's names, in the file's order
    std::vector<QStringList> addedCells; // per line: the cells of the columns not the log's own, in order
    std::optional<CsvLogError> error; // set: `lines` is empty
};

// How a log read as a stream ended: whether it has the columns of fixation ends, or why it was
// refused (then the lines handed over so far are to be dropped).
struct CsvLogStreamResult {
    bool hasEndColumns = false;
    std::optional<CsvLogError> error;
    QStringList columns; // the header's names, in the file's order
};

// Takes each line of a log as it is read, and whether the log has the columns of fixation ends.
using CsvLogLineSink = std::function<void(CsvLogLine&& line, bool hasEndColumns)>;

// Reads a CSV log from `device` a chunk at a time, handing each line to `take` as soon as it is read
// and checked: the reader holds one row, not the file, so that a caller that keeps only what it needs
// of each line reads a log of any size in memory of that size. `name` is the file named in errors.
CsvLogStreamResult ReadCsvLogStream(QIODevice& device, const QString& name, const CsvLogLineSink& take);

// The same from the file at `path`; a file that cannot be opened or read is refused naming it.
CsvLogStreamResult ReadCsvLogFileStream(const QString& path, const CsvLogLineSink& take);

// Reads a whole CSV log, its lines kept. `name` is the file named in errors.
CsvLogReadResult ReadCsvLogBytes(QByteArrayView bytes, const QString& name);

// Reads the file at `path`; a file that cannot be opened or read is refused naming it.
CsvLogReadResult ReadCsvLogFile(const QString& path);

// One row of a CSV file of any columns: its fields and the line of the file each starts on.
struct CsvRecord {
    QStringList fields;
    std::vector<int> fieldLines;
    int line = 0; // where the row starts, 1-based
};
struct CsvRecordsResult {
    std::vector<CsvRecord> rows; // in file order, the header first
    std::optional<CsvLogError> error; // set: `rows` is empty (`columnName` is not filled in)
};
// The rows of a CSV file written as the log's CSV is (RFC 4180, UTF-8 with or without a byte-order
// mark, LF or CRLF), read by the same strict rules: a broken quote or bytes that are not UTF-8 are
// refused with the line and column at fault. The caller checks what the fields hold.
CsvRecordsResult ReadCsvRecords(QByteArrayView bytes, const QString& name);

} // namespace rira
