// The eye tracker's data as the rest of the program sees it, whatever export it came from: gaze
// samples and fixations on one time base, with the position normalised to the scene picture.
//
// Readers (one per export kind) turn files into a GazeRecording; the frame mapping puts its times
// onto a video's frames; fixation detection turns samples into fixations. Nothing here knows the
// window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rira {

// Where a recording's times count from.
enum class GazeTimeBase {
    SceneVideo, // seconds from the first frame of the scene video the export belongs to
    // seconds as the export counts them, from a moment that is not the video's first frame: the
    // video is tied to them by an offset only
    RecordingClock,
};

// One gaze sample. The position is normalised to the scene picture, origin at the top left, x to
// the right and y down, 0..1 inside the picture (values outside are kept: the gaze fell off it).
// A sample without gaze (eyes not found, confidence under the threshold, empty data) is a gap:
// valid is false and x, y are not to be read; it is never stored as (0, 0).
struct GazeSample {
    double time = 0; // seconds, on the recording's time base
    double x = 0;
    double y = 0;
    std::optional<double> confidence; // 0..1 where the export gives one
    bool valid = false;
    // The recording's segment the sample belongs to (1, 2, ... as the export numbers them) where a
    // recording paused and resumed has several, each with its own video; 0 otherwise.
    std::int32_t segment = 0;
};

// Where a fixation came from.
enum class FixationSource { Export, IVT, IDT };

// A fixation: its start and end on the recording's time base and its mean position (normalised,
// origin top left). `id` is the export's own where it has one, else its 1-based place in time order.
struct GazeFixation {
    std::int64_t id = 0;
    double start = 0; // seconds
    double end = 0; // seconds; start + duration
    double x = 0;
    double y = 0;
    FixationSource source = FixationSource::Export;
    // The export's own frame numbers of the scene video (0-based), where it states them.
    std::optional<std::int64_t> startFrame;
    std::optional<std::int64_t> endFrame;
};

// A recording as read from one export.
struct GazeRecording {
    std::string kind; // the export's kind in words, e.g. "Pupil Player export"
    std::string path; // the folder or file it was read from, as given
    GazeTimeBase timeBase = GazeTimeBase::SceneVideo;
    std::vector<GazeSample> samples; // in time order
    std::vector<GazeFixation> fixations; // the export's own, in time order; empty when it has none
    bool hasExportFixations = false; // the export has a fixations file (possibly with no rows)
    // The export's own frame times (seconds on the time base), where it has them: entry k is the
    // time of frame k of its scene video.
    std::vector<double> frameTimes;
    // The first frame's number in the whole recording where the export covers only part of it
    // (frame numbers the export states count from there), else 0.
    std::int64_t firstFrameNumber = 0;
    // The scene video the export names or holds, where it does ("" otherwise).
    std::string sceneVideo;
    // How many segments the recording has (see GazeSample::segment); 0 when it has none.
    std::int32_t segmentCount = 0;
    // Things the reader noticed that do not stop the reading (a default picture size assumed, a
    // frame range that does not agree with the frame times), one sentence each.
    std::vector<std::string> notes;
};

} // namespace rira
