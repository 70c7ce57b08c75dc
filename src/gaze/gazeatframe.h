// What the picture shows of a recording at one frame of the video: the samples that belong to the
// frame, the trail of the moments before them and the fixation the frame's gaze belongs to. The
// window draws it; nothing here knows the window.
#pragma once

#include "gaze/gazedata.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace rira {

struct GazeViewOptions {
    // Video time minus recording time: the video's moment t shows the gaze of t − offset.
    double offsetSeconds = 0.0;
    double minConfidence = 0.6; // samples with a confidence under this are not shown
    double trailSeconds = 0.2;
};

struct GazeAtFrame {
    std::vector<GazeSample> current; // the frame's own samples that are shown, in time order
    std::vector<GazeSample> trail; // shown samples of the trail before them, oldest first
    std::optional<GazeFixation> fixation; // the fixation the frame's samples belong to
};

// The time of a video frame in seconds from its first frame (the player's own), none outside it.
using VideoFrameTimes = std::function<std::optional<double>(std::int64_t frame)>;

// The time of `frame` on the recording's time base: through the export's own frame times where
// it has them (entry k is frame k), else the video's frame time; minus the offset. None when the
// frame has no time.
std::optional<double> FrameTimeOnRecording(
    const GazeRecording& recording, const VideoFrameTimes& video, std::int64_t frame, double offsetSeconds);

// The gaze of `frame`. A sample belongs to the frame whose time is nearest to its own, the earlier
// frame on a tie; samples beyond the first or last frame by more than half a frame belong to none.
// The trail holds the shown samples of the `trailSeconds` before the frame's time that come before
// its own samples. `fixations` are in time order.
GazeAtFrame GazeForFrame(const GazeRecording& recording, const std::vector<GazeFixation>& fixations,
    const VideoFrameTimes& video, std::int64_t frame, const GazeViewOptions& options);

} // namespace rira
