// The readers, one per export kind, behind ReadGazeRecording (gazeread.h). Each takes the folder
// or the lines of the file its kind is, and returns a recording or the located error.
#pragma once

#include "gazeread.h"
#include "textlines.h"

#include <string>

namespace rira {

// A Pupil Player export folder (exports/NNN/): gaze_positions.csv, world_timestamps.csv, and where
// present fixations.csv and export_info.csv.
GazeReadResult ReadPupilPlayerExport(const std::string& folder, const GazeReadOptions& options);
// Pupil Player's gaze_positions.csv alone, on its own clock (no frame times): for the fuzzer.
GazeReadResult ReadPupilGazeLines(TextLines& lines, const GazeReadOptions& options);

// A Pupil Cloud Timeseries export folder (Neon, Invisible): gaze.csv, world_timestamps.csv, and
// where present fixations.csv.
GazeReadResult ReadPupilCloudExport(const std::string& folder, const GazeReadOptions& options);
// Its gaze.csv alone, times from its first sample (no frame times): for the fuzzer.
GazeReadResult ReadNeonGazeLines(TextLines& lines, const GazeReadOptions& options);

// A Tobii Pro Glasses 2 recording folder (segments/N/livedata.json.gz) or one segment's folder.
GazeReadResult ReadGlasses2Recording(const std::string& folder, const GazeReadOptions& options);
// One segment's live data lines (decompressed), as segment `segment`.
GazeReadResult ReadGlasses2LiveData(TextLines& lines, std::int32_t segment);

// A Tobii Pro Glasses 3 recording folder (gazedata.gz beside scenevideo.mp4).
GazeReadResult ReadGlasses3Recording(const std::string& folder, const GazeReadOptions& options);
GazeReadResult ReadGlasses3GazeData(TextLines& lines);

// A Tobii Pro Lab data export (tab-separated, or comma-separated with a byte order mark).
GazeReadResult ReadTobiiProLab(TextLines& lines, const GazeReadOptions& options);

// A plain gaze table with the columns of options.table.
GazeReadResult ReadGazeTable(TextLines& lines, const GazeReadOptions& options);

// Helpers the readers share.
GazeReadResult Refused(GazeReadError error);
GazeReadResult Refused(const std::string& file, std::string reason);
// "12.345678" for a time in a message.
std::string SecondsText(double seconds);
// "-12.5" for a time in whole nanoseconds, every digit exact.
std::string NanosText(std::int64_t ns);
// The time `ns` after `origin` in seconds. Exact to the nanosecond while the difference is under
// 2^51 ns (26 days): a double holds every such count of nanoseconds divided by 10^9 closely enough
// that the frame mapping's rounding back to whole nanoseconds gives the count again. Recordings are
// shorter, so readers count their times from an origin of their own in whole nanoseconds and turn
// them into seconds only here.
double SecondsSince(std::int64_t ns, std::int64_t origin = 0);
// The picture size for positions in pixels: the user's, else the export's own (when it has one),
// else the video's, else `kindDefault` with a note in `notes` saying so ("... taken of a W x H scene
// picture, the usual one of a `whose`; give ..."). Null when there is none.
std::optional<GazePictureSize> PictureSizeFor(const GazeReadOptions& options,
    const std::optional<GazePictureSize>& exportSize, const std::optional<GazePictureSize>& kindDefault,
    const std::string& whose, std::vector<std::string>& notes);

} // namespace rira
