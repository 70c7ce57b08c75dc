// A recording's times onto a video's frames, exactly.
//
// The video time of a recording's time t is t + offset (the offset in milliseconds between the
// tracker's clock and the video, 0 when the video is the export's own scene video and the export
// counts from its first frame). Its frame is the frame whose own time is nearest to it, the earlier
// one on a tie (the convention the trackers use for their own frame numbers). Frame times are:
//  - the export's own (row k of its frame-time table is frame k of its scene video), when it has
//    them and either no video is given or the offset is 0: its times are tied to the video through
//    them, and a video with another frame count is reported with both counts;
//  - otherwise the video's, from the player's index (never from a frame rate).
// A time before the first frame, or at or after the end of the last (its time plus the period
// before it), lies outside the video: it has no frame, and is counted, never put on the first or
// the last frame. Comparisons are made in whole nanoseconds, so that a time exactly midway between
// two frames goes to the earlier one whatever the decimal fractions.
#pragma once

#include "gazedata.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rira {

struct GazeMappingSettings {
    // Added to the recording's times to give the video's, in milliseconds.
    double offsetMs = 0;
    // The video's frame times in seconds from its first frame (the player's index); empty when no
    // video is given.
    std::vector<double> videoFrameTimes;
    std::string videoName; // for the messages
};

enum class FramePlace {
    Inside,
    BeforeVideo,
    AfterVideo,
    NoFrames, // neither the export nor a video gives frame times
};

struct FrameOfTime {
    std::optional<std::int64_t> frame; // set when Inside
    FramePlace place = FramePlace::NoFrames;
};

// The frame of `timeNs` among increasing frame times (ns), by the rule above.
FrameOfTime NearestFrame(const std::vector<std::int64_t>& frameNs, std::int64_t timeNs);

class GazeFrameMapping {
public:
    GazeFrameMapping(const GazeRecording& recording, const GazeMappingSettings& settings);

    // Seconds on the video's clock.
    double videoTime(double recordingTime) const;
    FrameOfTime frameAt(double recordingTime) const;
    bool hasFrames() const { return !m_frameNs.empty(); }
    // The time of `frame` on the recording's time base; none outside the frames.
    std::optional<double> recordingTimeOfFrame(std::int64_t frame) const;
    bool usesExportFrames() const { return m_exportFrames; }
    // What the mapping has to say: frame counts that differ, times that need an offset.
    const std::vector<std::string>& notes() const { return m_notes; }
    // When the export's own frame times number the frames and the video given has another frame
    // count, the note that says so (both counts): the export is most likely of another video, and
    // frames worked out from it are not this video's. None otherwise.
    const std::optional<std::string>& frameCountMismatch() const { return m_frameCountMismatch; }

private:
    std::int64_t videoNs(double recordingTime) const;

    std::vector<std::int64_t> m_frameNs;
    std::int64_t m_offsetNs = 0;
    bool m_exportFrames = false;
    std::vector<std::string> m_notes;
    std::optional<std::string> m_frameCountMismatch;
};

// Samples whose time lies outside the video.
struct OutsideVideo {
    std::int64_t before = 0;
    std::int64_t after = 0;
};
OutsideVideo CountOutside(const GazeFrameMapping& mapping, const std::vector<GazeSample>& samples);

} // namespace rira
