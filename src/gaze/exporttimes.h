// The time columns of the folder exports (Pupil Player's and Pupil Cloud's), read the same way by
// both: a table of frame times (row k: frame k of the scene video) turned into seconds from the
// first frame, and times that must not go back. Times are whole nanoseconds read exactly, whether
// the export writes them as decimal seconds or as whole nanoseconds.
#pragma once

#include "csvtable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rira {

// A column of times as an export writes them.
struct TimeColumn {
    const char* name;
    // Decimal seconds (Pupil Player's clock), else whole nanoseconds (Pupil Cloud's UTC), where a
    // count written with an exponent or a fraction has lost its last digits and is refused.
    bool seconds;
};

// The time in `column` (the index of `kind`'s column) of the table's current row; std::nullopt
// with the table's error set.
std::optional<std::int64_t> ReadTime(CsvTable& t, int column, const TimeColumn& kind);

// A time for a message, written as its column writes it: "-12.5" or "1670410000000000000".
std::string TimeText(std::int64_t ns, const TimeColumn& kind);

// True when `ns` does not come before `previous` (none: the first row); otherwise fails at `column`
// with "the `what` go back: ...".
bool TimeGoesOn(CsvTable& t, int column, const TimeColumn& kind, std::int64_t ns,
    const std::optional<std::int64_t>& previous, const char* what);

// A folder export's frame times: the first one's time (ns on the export's clock), from which every
// time of the export is counted, and each frame's in seconds from it.
struct FrameTimes {
    std::int64_t origin = 0;
    std::vector<double> seconds;
    std::optional<GazeReadError> error; // set when the table was refused
};

// Reads the frame-time table at `path` (comma-separated, `column` named in its header) of the
// export `what` ("Pupil Player's world_timestamps.csv"): at least one row, the times strictly
// increasing.
FrameTimes ReadFrameTimes(const std::string& path, const TimeColumn& column, const std::string& what);

// The file `name` in `folder`, in the file name encoding.
std::string InFolder(const std::string& folder, const char* name);

} // namespace rira
