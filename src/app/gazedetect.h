// The fixation detection behind `riradurid fixations --detect`, kept apart so that the command does
// not depend on how the detection's settings are spelled.
#pragma once

#include "gaze/gazedata.h"

#include <QString>

#include <vector>

namespace rira {

struct DetectedFixations {
    std::vector<GazeFixation> fixations;
    QString error; // when detection could not run
};

// Detects fixations in the recording's samples with `method` ("ivt" or "idt") and the detection's
// defaults for the recording's kind of tracker.
DetectedFixations DetectRecordingFixations(const GazeRecording& recording, const QString& method);

} // namespace rira
