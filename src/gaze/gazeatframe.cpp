#include "gaze/gazeatframe.h"

#include <algorithm>
#include <cmath>

namespace rira {

namespace {

    bool shown(const GazeSample& s, double minConfidence)
    {
        return s.valid && std::isfinite(s.x) && std::isfinite(s.y)
            && (!s.confidence || *s.confidence >= minConfidence);
    }

    // The first sample later than `t` (samples are in time order).
    std::size_t firstAfter(const std::vector<GazeSample>& samples, double t)
    {
        return static_cast<std::size_t>(std::upper_bound(samples.begin(), samples.end(), t,
                                            [](double time, const GazeSample& s) { return time < s.time; })
            - samples.begin());
    }

} // namespace

std::optional<double> FrameTimeOnRecording(
    const GazeRecording& recording, const VideoFrameTimes& video, std::int64_t frame, double offsetSeconds)
{
    if (frame < 0)
        return std::nullopt;
    if (!recording.frameTimes.empty()) {
        if (frame >= static_cast<std::int64_t>(recording.frameTimes.size()))
            return std::nullopt;
        return recording.frameTimes[static_cast<std::size_t>(frame)] - offsetSeconds;
    }
    const std::optional<double> t = video ? video(frame) : std::nullopt;
    if (!t)
        return std::nullopt;
    return *t - offsetSeconds;
}

GazeAtFrame GazeForFrame(const GazeRecording& recording, const std::vector<GazeFixation>& fixations,
    const VideoFrameTimes& video, std::int64_t frame, const GazeViewOptions& options)
{
    GazeAtFrame out;
    const std::optional<double> here = FrameTimeOnRecording(recording, video, frame, options.offsetSeconds);
    if (!here)
        return out;
    const std::optional<double> before
        = FrameTimeOnRecording(recording, video, frame - 1, options.offsetSeconds);
    const std::optional<double> after
        = FrameTimeOnRecording(recording, video, frame + 1, options.offsetSeconds);
    // The first and last frames reach half a frame beyond themselves, as far as their neighbour's.
    const double lo = before ? (*before + *here) / 2 : after ? *here - (*after - *here) / 2 : *here;
    const double hi = after ? (*here + *after) / 2 : before ? *here + (*here - *before) / 2 : *here;

    // Samples in (lo, hi]: one at the midpoint belongs to the earlier frame.
    const auto& samples = recording.samples;
    const std::size_t first = firstAfter(samples, lo);
    const std::size_t end = firstAfter(samples, hi);
    for (std::size_t k = first; k < end; ++k) {
        if (shown(samples[k], options.minConfidence))
            out.current.push_back(samples[k]);
    }
    const std::size_t trailFirst = static_cast<std::size_t>(
        std::lower_bound(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(first),
            *here - options.trailSeconds, [](const GazeSample& s, double time) { return s.time < time; })
        - samples.begin());
    for (std::size_t k = trailFirst; k < first; ++k) {
        if (shown(samples[k], options.minConfidence))
            out.trail.push_back(samples[k]);
    }

    // Fixations do not overlap: the first that ends after lo is the only one that can hold the frame.
    const auto it = std::upper_bound(fixations.begin(), fixations.end(), lo,
        [](double time, const GazeFixation& f) { return time < f.end; });
    if (it != fixations.end() && it->start <= hi)
        out.fixation = *it;
    return out;
}

} // namespace rira
