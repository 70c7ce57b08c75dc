// Opening an eye tracker's export: one entry point that takes a folder or a file, recognises the
// export's kind by its layout and content (never by a file's name alone) and reads it with that
// kind's reader. A damaged export is refused with its file, line, column and the reason; nothing
// is ever half read.
#pragma once

#include "gazedata.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rira {

// Where and why an export was refused.
struct GazeReadError {
    std::string file; // the file at fault, or the folder when none of its files is
    std::int64_t line = 0; // 1-based; 0 when the file as a whole is at fault
    // 1-based: the field of a table's row, or the character of a JSON line; 0 when the line as a
    // whole is at fault
    std::int64_t column = 0;
    std::string columnName; // the header's name of that field, where there is one
    std::string reason;
    // The file is of no kind the readers know (it may still be a plain gaze table, read with
    // GazeReadOptions::table).
    bool unknownKind = false;

    // "gaze.csv, line 4, column 3 (timestamp [ns]): ..." or "gaze.csv: ..."
    std::string message() const;
};

struct GazeReadResult {
    std::optional<GazeRecording> recording; // set on success
    std::optional<GazeReadError> error; // set when refused
};

// The size of the scene picture in pixels, for exports that give positions in pixels.
struct GazePictureSize {
    int width = 0;
    int height = 0;
};

// The columns of a plain gaze table: a time column (seconds, or milliseconds when its name says
// so: "[ms]", "(ms)", "_ms" or " ms" at its end) and two position columns (normalised 0..1, or
// pixels when GazeReadOptions::pixels is set), origin top left.
struct GazeTableColumns {
    std::string time;
    std::string x;
    std::string y;
};

struct GazeReadOptions {
    // Samples with a confidence under this are gaps (Pupil's own default threshold).
    double confidenceThreshold = 0.6;
    // The picture size given by the user: positions in pixels are divided by it, before the
    // export's own size; for a plain table it also says that its positions are pixels.
    std::optional<GazePictureSize> pixels;
    // The size of the video the data is shown on, used for positions in pixels when neither the
    // user nor the export gives the size.
    std::optional<GazePictureSize> videoSize;
    // Read the path as a plain gaze table with these columns (a file of any other kind too).
    std::optional<GazeTableColumns> table;
};

// Reads the export at `path`: a folder (a Pupil Player export, a Pupil Cloud Timeseries export, a
// Tobii Pro Glasses 2 recording or one of its segments, a Tobii Pro Glasses 3 recording) or a file
// (a Tobii Pro Lab data export, a plain gaze table with options.table, or one file of a folder
// export, which reads its folder). The path is in the system's 8-bit file name encoding.
GazeReadResult ReadGazeRecording(const std::string& path, const GazeReadOptions& options = {});

// The single-file kinds read from bytes in memory (for the fuzzer and the tests); `name` stands
// for the file in errors.
enum class GazeFileKind { TobiiProLab, GazeTable, Glasses2LiveData, Glasses3GazeData, PupilGaze, NeonGaze };
GazeReadResult ReadGazeBytes(
    GazeFileKind kind, std::string_view bytes, const std::string& name, const GazeReadOptions& options = {});

} // namespace rira
