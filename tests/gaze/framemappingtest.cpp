// Times onto frames: the nearest frame, the earlier on a tie, through the export's own frame times
// or the video's; outside the video no frame at all; an offset moves the times.
#include "gaze/framemapping.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using rira::FramePlace;
using rira::GazeFrameMapping;
using rira::GazeRecording;

// A time and where it must land; frame is empty whenever place is not Inside.
struct Case {
    const char* what;
    std::int64_t timeNs;
    std::optional<std::int64_t> frame;
    FramePlace place;
};

// Frames at 0, 40, 80 and 100 ms (a variable rate).
const std::vector<std::int64_t> kFrames { 0, 40'000'000, 80'000'000, 100'000'000 };

class NearestFrameCase : public ::testing::TestWithParam<Case> { };

// Both are checked: frame tells which one, place tells why there is none.
TEST_P(NearestFrameCase, FrameOfATime)
{
    const rira::FrameOfTime f = rira::NearestFrame(kFrames, GetParam().timeNs);
    EXPECT_EQ(f.frame, GetParam().frame);
    EXPECT_EQ(f.place, GetParam().place);
}

// The last frame lasts as long as the gap before it, 100 - 80 = 20 ms, so the video ends at 120
// ms, and that time itself is already outside. The midpoint of the last two frames is 90 ms.
INSTANTIATE_TEST_SUITE_P(Boundaries, NearestFrameCase,
    ::testing::Values(Case { "at a frame's time", 40'000'000, 1, FramePlace::Inside },
        Case { "just before the midpoint", 19'999'999, 0, FramePlace::Inside },
        Case { "at the midpoint: the earlier", 20'000'000, 0, FramePlace::Inside },
        Case { "just after the midpoint", 20'000'001, 1, FramePlace::Inside },
        Case { "midpoint of a shorter period", 90'000'000, 2, FramePlace::Inside },
        Case { "just after it", 90'000'001, 3, FramePlace::Inside },
        Case { "the first frame's time", 0, 0, FramePlace::Inside },
        Case { "just before the first frame", -1, std::nullopt, FramePlace::BeforeVideo },
        Case { "the last frame, to the end of its period", 119'999'999, 3, FramePlace::Inside },
        Case { "after the last frame's period", 120'000'000, std::nullopt, FramePlace::AfterVideo }),
    [](const auto& info) { return std::to_string(info.index); });

TEST(GazeFrameMapping, DecimalTimesMidwayGoToTheEarlierFrame)
{
    // Frame times as a tracker writes them, in decimal seconds: 0.033 and 0.067 have no exact binary
    // value, and their midpoint 0.05 must still be a tie.
    GazeRecording r;
    r.frameTimes = { 0.0, 0.033, 0.067, 0.1 };
    // Empty settings: no offset and no video times, so the export's frames are used.
    const GazeFrameMapping map(r, {});
    // In whole nanoseconds the two frames are at 33,000,000 and 67,000,000, and their midpoint is
    // exactly 50,000,000.
    EXPECT_EQ(map.frameAt(0.05).frame, 1);
    EXPECT_EQ(map.frameAt(0.049999).frame, 1);
    EXPECT_EQ(map.frameAt(0.050001).frame, 2);
    EXPECT_EQ(map.frameAt(0.0165).frame, 0);
    EXPECT_TRUE(map.usesExportFrames());
}

// The last frame starts at 0.08 and lasts 0.04, so the video ends at 0.12. Of the seven times,
// -0.5 and -0.001 fall before it, 0.12 and 3.0 after it, and 0.119 is still in frame 2.
TEST(GazeFrameMapping, SamplesOutsideTheVideoAreCountedNotClamped)
{
    GazeRecording r;
    r.frameTimes = { 0.0, 0.04, 0.08 };
    for (const double t : { -0.5, -0.001, 0.0, 0.05, 0.119, 0.12, 3.0 })
        r.samples.push_back({ t, 0.5, 0.5, std::nullopt, true, 0 });
    const GazeFrameMapping map(r, {});
    const rira::OutsideVideo out = rira::CountOutside(map, r.samples);
    EXPECT_EQ(out.before, 2);
    EXPECT_EQ(out.after, 2);
    EXPECT_FALSE(map.frameAt(-0.001).frame);
    EXPECT_FALSE(map.frameAt(3.0).frame);
    EXPECT_EQ(map.frameAt(0.119).frame, 2);
}

// Without an offset the export's frame times are kept even though the video's are given; the
// difference is only noted.
TEST(GazeFrameMapping, AVideoWithAnotherFrameCountIsReportedWithBothCounts)
{
    GazeRecording r;
    r.frameTimes = { 0.0, 0.04, 0.08 };
    rira::GazeMappingSettings s;
    s.videoFrameTimes = { 0.0, 0.04, 0.08, 0.12 };
    s.videoName = "world.mp4";
    const GazeFrameMapping map(r, s);
    ASSERT_EQ(map.notes().size(), 1u);
    EXPECT_EQ(map.notes()[0],
        "the export has 3 frame times but world.mp4 has 4 frames; frames are numbered by the export's frame "
        "times");
    // The export's last period ends at 0.12; by the video's four frames, 0.13 would have been in
    // frame 3.
    EXPECT_FALSE(map.frameAt(0.13).frame); // by the export's three
}

// The offset is what turns the mapping to the video's frames: the test above gives video times
// without one and stays on the export's.
TEST(GazeFrameMapping, AnOffsetMovesTimesOntoAnotherVideosOwnFrames)
{
    GazeRecording r;
    r.frameTimes = { 0.0, 0.04, 0.08 }; // the scene video's; the video given is another
    rira::GazeMappingSettings s;
    s.offsetMs = 1500;
    s.videoFrameTimes = { 0.0, 0.5, 1.0, 1.5, 2.0 };
    const GazeFrameMapping map(r, s);
    EXPECT_FALSE(map.usesExportFrames());
    // The offset is in milliseconds and added to the time: 0.25 + 1.5.
    EXPECT_DOUBLE_EQ(map.videoTime(0.25), 1.75);
    EXPECT_EQ(map.frameAt(0.25).frame, 3); // 1.75 is midway between 1.5 and 2.0: the earlier
    // -1.5 + 1.5 is 0, the first frame's own time; -1.6 ends up 0.1 s before it.
    EXPECT_EQ(map.frameAt(-1.5).frame, 0);
    EXPECT_EQ(map.frameAt(-1.6).place, FramePlace::BeforeVideo);
}

TEST(NearestFrame, TimesAtTheEndsOfTheRangeAreOutsideWithoutOverflow)
{
    constexpr auto low = std::numeric_limits<std::int64_t>::min();
    constexpr auto high = std::numeric_limits<std::int64_t>::max();
    // From low to 0 is 2^63 ns, one more than an int64 holds, and the last frame's start plus its
    // period lies beyond the range too. A plain difference or sum of these times would overflow.
    const std::vector<std::int64_t> wide { low, 0, high - 1 };
    EXPECT_EQ(rira::NearestFrame(wide, high).frame, 2); // within the last frame's (huge) period
    EXPECT_EQ(rira::NearestFrame(wide, low).frame, 0);
    // low / 2 is exactly halfway between low and 0.
    EXPECT_EQ(rira::NearestFrame(wide, low / 2).frame, 0); // the midpoint: the earlier
    EXPECT_EQ(rira::NearestFrame(kFrames, high).place, FramePlace::AfterVideo);
    EXPECT_EQ(rira::NearestFrame(kFrames, low).place, FramePlace::BeforeVideo);
}

// An int64 of nanoseconds reaches about 9.2e9 seconds, and casting a larger double to it is
// undefined behaviour, so such times must be bounded before any cast.
TEST(GazeFrameMapping, TimesAndOffsetsFarBeyondAnyRecordingLandOutsideTheVideo)
{
    GazeRecording r;
    r.frameTimes = { 0.0, 0.04, 0.08 };
    const GazeFrameMapping map(r, {});
    EXPECT_EQ(map.frameAt(1.01111e94).place, FramePlace::AfterVideo);
    EXPECT_EQ(map.frameAt(-1e300).place, FramePlace::BeforeVideo);
    // NaN is neither less nor greater than any time; it is fixed here as before the video, with no
    // frame.
    EXPECT_EQ(map.frameAt(std::numeric_limits<double>::quiet_NaN()).place, FramePlace::BeforeVideo);
    rira::GazeMappingSettings far;
    far.videoFrameTimes = { 0.0, 0.04, 0.08 };
    // Here the offset alone carries an ordinary time, 0.0, past the range.
    far.offsetMs = 1e200;
    const GazeFrameMapping shifted(r, far);
    EXPECT_EQ(shifted.frameAt(0.0).place, FramePlace::AfterVideo);
}

// NoFrames is kept apart from before and after the video, and with no frame counts to compare
// there is no note.
TEST(GazeFrameMapping, WithoutFrameTimesThereAreNoFrames)
{
    GazeRecording r;
    r.timeBase = rira::GazeTimeBase::RecordingClock;
    const GazeFrameMapping map(r, {});
    EXPECT_FALSE(map.hasFrames());
    EXPECT_EQ(map.frameAt(1.0).place, FramePlace::NoFrames);
    EXPECT_TRUE(map.notes().empty());
}

} // namespace
