// What the picture shows of a recording at one frame of the video: the samples that belong to the
// frame, the trail of the moments before them and the fixation the frame's gaze belongs to. Which
// frame a time belongs to is decided by the one rule of framemapping.h, so the picture, the status
// bar and `riradurid gaze` / `fixations` always agree. The window draws it; nothing here knows the
// window.
#pragma once

#include "gaze/framemapping.h"
#include "gaze/gazedata.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace rira {

struct GazeViewOptions {
    double minConfidence = 0.6; // samples with a confidence under this are not shown
    double trailSeconds = 0.2;
};

struct GazeAtFrame {
    std::vector<GazeSample> current; // the frame's own samples that are shown, in time order
    std::vector<GazeSample> trail; // shown samples of the trail before them, oldest first
    std::optional<GazeFixation> fixation; // the fixation that holds the frame
};

// The gaze of `frame`: the shown samples `mapping` puts on that frame; the trail, the shown samples
// of the `trailSeconds` before the frame's own time that come before them; and the fixation whose
// frames (from the frame of its start to the frame of its end) hold it. `fixations` are in time
// order and do not overlap.
GazeAtFrame GazeForFrame(const GazeRecording& recording, const std::vector<GazeFixation>& fixations,
    const GazeFrameMapping& mapping, std::int64_t frame, const GazeViewOptions& options);

} // namespace rira
