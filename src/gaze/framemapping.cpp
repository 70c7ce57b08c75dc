#include "framemapping.h"

#include <algorithm>
#include <cmath>

namespace rira {

namespace {

    constexpr double kNanosPerSecond = 1e9;
    constexpr double kNanosPerMilli = 1e6;
    // Times are held in ns within ±2^61 (73 years either way): far beyond any recording, and far
    // enough inside the range of std::int64_t that a time plus an offset, or the difference of two
    // times, never overflows. A time beyond it (damage, or a clock far off) is held at the bound and
    // lands before or after the video, as it should.
    constexpr double kNanosBound = 2305843009213693952.0; // 2^61

    std::int64_t boundedNanos(double value)
    {
        if (!(value > -kNanosBound)) // also NaN
            return -static_cast<std::int64_t>(kNanosBound);
        if (!(value < kNanosBound))
            return static_cast<std::int64_t>(kNanosBound);
        return std::llround(value);
    }

    std::vector<std::int64_t> toNanos(const std::vector<double>& seconds)
    {
        std::vector<std::int64_t> ns;
        ns.reserve(seconds.size());
        for (const double s : seconds)
            ns.push_back(boundedNanos(s * kNanosPerSecond));
        return ns;
    }

} // namespace

FrameOfTime NearestFrame(const std::vector<std::int64_t>& f, std::int64_t t)
{
    if (f.empty())
        return { std::nullopt, FramePlace::NoFrames };
    if (t < f.front())
        return { std::nullopt, FramePlace::BeforeVideo };
    // The distance from an earlier time to a later one, exact for any two times (the frame times are
    // in order).
    const auto span = [](std::int64_t from, std::int64_t to) {
        return static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    };
    const std::size_t n = f.size();
    // The last frame is shown for as long as the one before it was.
    const std::uint64_t lastPeriod = n > 1 ? span(f[n - 2], f[n - 1]) : 0;
    if (t > f.back() && span(f.back(), t) >= lastPeriod)
        return { std::nullopt, FramePlace::AfterVideo };
    const auto it = std::lower_bound(f.begin(), f.end(), t); // first frame at or after t
    if (it == f.end())
        return { static_cast<std::int64_t>(n - 1), FramePlace::Inside };
    const auto i = static_cast<std::int64_t>(it - f.begin());
    if (*it == t || i == 0)
        return { i, FramePlace::Inside };
    const std::uint64_t before = span(*(it - 1), t);
    const std::uint64_t after = span(t, *it);
    return { after < before ? i : i - 1, FramePlace::Inside };
}

GazeFrameMapping::GazeFrameMapping(const GazeRecording& recording, const GazeMappingSettings& settings)
    : m_offsetNs(boundedNanos(settings.offsetMs * kNanosPerMilli))
{
    const bool video = !settings.videoFrameTimes.empty();
    const std::string videoName = settings.videoName.empty() ? std::string("the video") : settings.videoName;
    m_exportFrames = !recording.frameTimes.empty() && (!video || m_offsetNs == 0);
    if (m_exportFrames) {
        m_frameNs = toNanos(recording.frameTimes);
        if (video && settings.videoFrameTimes.size() != recording.frameTimes.size()) {
            m_frameCountMismatch = "the export has " + std::to_string(recording.frameTimes.size())
                + " frame times but " + videoName + " has " + std::to_string(settings.videoFrameTimes.size())
                + " frames";
            m_notes.push_back(*m_frameCountMismatch + "; frames are numbered by the export's frame times");
        }
    } else {
        m_frameNs = toNanos(settings.videoFrameTimes);
        if (!recording.frameTimes.empty() && video)
            m_notes.push_back("with an offset, " + videoName
                + " is taken to be another video than the export's scene video: frames are numbered by its "
                  "own frame times");
    }
    if (recording.timeBase == GazeTimeBase::RecordingClock && m_offsetNs == 0 && hasFrames())
        m_notes.push_back("the " + recording.kind
            + "'s times count from the recording's start, not from the video's first frame: give the offset "
              "between them (--offset-ms) for frames that are right");
}

std::int64_t GazeFrameMapping::videoNs(double recordingTime) const
{
    return std::clamp(boundedNanos(recordingTime * kNanosPerSecond) + m_offsetNs,
        -static_cast<std::int64_t>(kNanosBound), static_cast<std::int64_t>(kNanosBound));
}

double GazeFrameMapping::videoTime(double recordingTime) const
{
    if (m_offsetNs == 0)
        return recordingTime;
    return static_cast<double>(videoNs(recordingTime)) / kNanosPerSecond;
}

FrameOfTime GazeFrameMapping::frameAt(double recordingTime) const
{
    return NearestFrame(m_frameNs, videoNs(recordingTime));
}

std::optional<double> GazeFrameMapping::recordingTimeOfFrame(std::int64_t frame) const
{
    if (frame < 0 || frame >= static_cast<std::int64_t>(m_frameNs.size()))
        return std::nullopt;
    return static_cast<double>(m_frameNs[static_cast<std::size_t>(frame)] - m_offsetNs) / kNanosPerSecond;
}

OutsideVideo CountOutside(const GazeFrameMapping& mapping, const std::vector<GazeSample>& samples)
{
    OutsideVideo out;
    for (const GazeSample& s : samples) {
        const FramePlace place = mapping.frameAt(s.time).place;
        out.before += place == FramePlace::BeforeVideo;
        out.after += place == FramePlace::AfterVideo;
    }
    return out;
}

} // namespace rira
