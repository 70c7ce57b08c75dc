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
    TrackerClock, // seconds on the tracker's own clock; frames come through the export's frame times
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
};

} // namespace rira
