// Fixations detected from gaze samples, for exports that carry none (or when the analyst wants the
// same detector on every recording). Two detectors, each defined here once:
//
// I-VT, the velocity-threshold filter as the tracker makers ship it (A. Olsen, "The Tobii I-VT
// Fixation Filter", Tobii Technology, 2012), in this order:
//   1. Gap fill: a run of gaps whose valid neighbours are at most `maxGapFill` apart (75 ms) is
//      filled by linear interpolation between them; longer runs stay gaps. Two valid samples more
//      than `maxGapFill` apart count as a gap between them too.
//   2. Velocity: for each sample, the window is the samples within half of `velocityWindow`
//      (20 ms) before and after it; when that holds only the sample itself (slow trackers), its
//      immediate neighbours. The velocity is the angle between the window's first and last
//      positions over their time difference. A window that holds a gap (or spans one) gives no
//      velocity: the sample belongs to no fixation.
//   3. Classification: a sample whose velocity is at most `velocityThreshold` (30 °/s) is a
//      fixation sample; consecutive fixation samples form a fixation from the first one's time to
//      the last one's.
//   4. Merge: a fixation that starts at most `mergeMaxTime` (75 ms) after the previous one ends,
//      with mean positions at most `mergeMaxAngle` (0.5°) apart, joins it (repeatedly, so a chain
//      becomes one fixation): one fixation from the first's start to the second's end, its
//      position the mean of the samples of both (not of those between them).
//   5. Discard: fixations shorter than `ivtMinDuration` (60 ms) are dropped.
//
// I-DT, the dispersion-threshold detector (D. D. Salvucci and J. H. Goldberg, "Identifying
// fixations and saccades in eye-tracking protocols", ETRA 2000): the dispersion of a run of samples
// is D = (max x − min x) + (max y − min y), in degrees. From the first sample not yet used, the
// window is the shortest run of valid samples lasting at least `idtMinDuration` (80 ms). While
// D ≤ `dispersionThreshold` (1.5°), the window grows by the next sample (while that one is valid,
// keeps D under the threshold and, when `idtMaxDuration` is set, keeps the window no longer than it);
// the window is then a fixation and detection goes on after it. When the first window's D is over
// the threshold, detection goes on from the window's second sample. A gap ends every window.
//
// Both: samples are in time order (seconds on the recording's time base); a sample that is not
// valid, or whose confidence is under `minConfidence`, is a gap. A fixation's position is the mean of
// its samples' normalised positions (filled ones included), its id its 1-based place in time order
// and its source the detector. Angles come from the normalised positions through the scene camera's
// field of view, seen as a flat picture: a position's horizontal angle from the picture's centre is
// atan((2x − 1)·tan(fovX/2)), likewise vertically, and two positions are as far apart as the
// directions to them. A flat picture's angles are not proportional to its pixels: at the edge of a
// wide camera a pixel is a smaller angle than at its centre.
#pragma once

#include "gaze/gazedata.h"

#include <string_view>
#include <vector>

namespace rira {

// A scene camera's field of view in degrees, edge to edge of its picture.
struct FieldOfView {
    double xDeg = 90.0;
    double yDeg = 60.0;
};

// The field of view of the scene camera of an export's kind, for kinds named like
// GazeRecording::kind (the match is on the tracker's name in the kind, case ignored). Neon's is as
// its maker states it; for the others no maker's statement could be found, and the values are kept
// as they were (each one's source, or the want of one, is beside it in fixationdetection.cpp):
//   Pupil Core (wide-angle world camera at 1280×720, the default)    99° × 53°
//   Pupil Neon                                                       103° × 77°
//   Pupil Invisible                                                   82° × 82°
//   a Pupil Cloud export whose info.json names neither (Neon assumed) 103° × 77°
//   Tobii Pro Glasses 2                                               82° × 52°
//   Tobii Pro Glasses 3, and a Tobii Pro Lab export (mostly Glasses 3)  95° × 63°
//   anything else (a plain gaze table)                                90° × 60°
// A lab whose camera differs sets its own in the detection settings.
FieldOfView DefaultFieldOfView(std::string_view kind);

struct FixationDetectionSettings {
    enum class Method { IVT, IDT };
    Method method = Method::IVT;
    double fieldOfViewXDeg = 90.0;
    double fieldOfViewYDeg = 60.0;
    double minConfidence = 0.6; // samples with a confidence under this are gaps

    // I-VT
    double maxGapFillSeconds = 0.075;
    double velocityWindowSeconds = 0.020;
    double velocityThresholdDegPerSecond = 30.0;
    double mergeMaxTimeSeconds = 0.075;
    double mergeMaxAngleDeg = 0.5;
    double ivtMinDurationSeconds = 0.060;

    // I-DT
    double dispersionThresholdDeg = 1.5;
    double idtMinDurationSeconds = 0.080;
    double idtMaxDurationSeconds = 0.0; // 0: no upper limit

    bool operator==(const FixationDetectionSettings&) const = default;
};

// The settings' defaults with the field of view of an export's kind.
FixationDetectionSettings DefaultDetectionSettings(std::string_view kind);

// The fixations in `samples` by the settings' method, in time order, ids from 1. Settings out of
// their range (a field of view not in (0°, 180°), a negative threshold or duration) give no
// fixations rather than nonsense; CheckDetectionSettings says which.
std::vector<GazeFixation> DetectFixations(
    const std::vector<GazeSample>& samples, const FixationDetectionSettings& settings);

// "" when the settings can be used, else what is wrong with the first one that cannot, in words.
std::string CheckDetectionSettings(const FixationDetectionSettings& settings);

} // namespace rira
