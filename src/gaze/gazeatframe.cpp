#include "gaze/gazeatframe.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rira {

namespace {

    bool shown(const GazeSample& s, double minConfidence)
    {
        return s.valid && std::isfinite(s.x) && std::isfinite(s.y)
            && (!s.confidence || *s.confidence >= minConfidence);
    }

    // The frame of a time as a number that rises with the time: before the video below every frame,
    // after it above every frame.
    std::int64_t rankOf(const GazeFrameMapping& mapping, double time)
    {
        const FrameOfTime f = mapping.frameAt(time);
        switch (f.place) {
        case FramePlace::Inside:
            return *f.frame;
        case FramePlace::BeforeVideo:
            return -1;
        case FramePlace::AfterVideo:
        case FramePlace::NoFrames:
            break;
        }
        return std::numeric_limits<std::int64_t>::max();
    }

} // namespace

GazeAtFrame GazeForFrame(const GazeRecording& recording, const std::vector<GazeFixation>& fixations,
    const GazeFrameMapping& mapping, std::int64_t frame, const GazeViewOptions& options)
{
    GazeAtFrame out;
    const std::optional<double> here = mapping.recordingTimeOfFrame(frame);
    if (!here)
        return out;
    // Samples are in time order and the frame of a time never falls as the time rises.
    const auto& samples = recording.samples;
    const auto first = std::partition_point(
        samples.begin(), samples.end(), [&](const GazeSample& s) { return rankOf(mapping, s.time) < frame; });
    const auto end = std::partition_point(
        first, samples.end(), [&](const GazeSample& s) { return rankOf(mapping, s.time) <= frame; });
    for (auto k = first; k != end; ++k) {
        if (shown(*k, options.minConfidence))
            out.current.push_back(*k);
    }
    const auto trailFirst = std::lower_bound(samples.begin(), first, *here - options.trailSeconds,
        [](const GazeSample& s, double time) { return s.time < time; });
    for (auto k = trailFirst; k != first; ++k) {
        if (shown(*k, options.minConfidence))
            out.trail.push_back(*k);
    }

    // The first fixation whose last frame is not before this one is the only one that can hold it.
    const auto it = std::partition_point(fixations.begin(), fixations.end(),
        [&](const GazeFixation& f) { return rankOf(mapping, f.end) < frame; });
    if (it != fixations.end() && rankOf(mapping, it->start) <= frame)
        out.fixation = *it;
    return out;
}

} // namespace rira
