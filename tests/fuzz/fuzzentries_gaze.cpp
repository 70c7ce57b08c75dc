// The eye trackers' single-file readers under the fuzzer: whatever the bytes, a refusal says where
// and why, and an accepted recording holds no position that is not a finite number.
#include "fuzzcheck.h"
#include "fuzzentries.h"

#include "gaze/framemapping.h"
#include "gaze/gazeread.h"

#include <cmath>
#include <string>

namespace rira::fuzz {

void Gaze(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    constexpr GazeFileKind kinds[]
        = { GazeFileKind::TobiiProLab, GazeFileKind::GazeTable, GazeFileKind::Glasses2LiveData,
              GazeFileKind::Glasses3GazeData, GazeFileKind::PupilGaze, GazeFileKind::NeonGaze };
    const GazeFileKind kind = kinds[data[0] % std::size(kinds)];
    GazeReadOptions options;
    options.table = GazeTableColumns { "t", "x", "y" };
    if (data[0] & 0x80)
        options.pixels = GazePictureSize { 640, 480 };
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const GazeReadResult r = ReadGazeBytes(kind, bytes, "gaze", options);
    if (r.error) {
        check(!r.recording, "a refused export still has a recording");
        check(r.error->line >= 0 && r.error->column >= 0, "a refusal with a place below 0");
        check(!r.error->reason.empty(), "a refusal without a reason");
        return;
    }
    check(r.recording.has_value(), "neither a recording nor an error");
    for (const GazeSample& s : r.recording->samples) {
        check(std::isfinite(s.time), "a sample time that is not finite");
        check(!s.valid || (std::isfinite(s.x) && std::isfinite(s.y)),
            "a valid sample without a finite position");
    }
    for (const GazeFixation& f : r.recording->fixations)
        check(std::isfinite(f.start) && f.end >= f.start, "a fixation that ends before it starts");
    // Every time read goes onto the frames of a video of three frames, with and without an offset.
    GazeMappingSettings settings;
    settings.videoFrameTimes = { 0.0, 0.04, 0.08 };
    settings.offsetMs = (data[0] & 0x40) ? -1e3 : 0.0;
    const GazeFrameMapping mapping(*r.recording, settings);
    for (const GazeSample& s : r.recording->samples) {
        const FrameOfTime f = mapping.frameAt(s.time);
        check(f.place != FramePlace::Inside || (f.frame && *f.frame >= 0), "a frame inside the video below 0");
    }
    for (const GazeFixation& f : r.recording->fixations)
        (void)mapping.frameAt(f.end);
}

} // namespace rira::fuzz
