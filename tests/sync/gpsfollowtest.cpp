// Following by the GPS clock: for each frame the record logged at the moment the frame shows,
// against the one-record-per-3-frames rule on the same anchor.
#include "sync/gpsfollow.h"
#include "sync/follow.h"
#include "track/trackreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace rira;

namespace {

constexpr std::int64_t noon = 12 * 3600 * 1000;

// `count` records from `start`, one every `stepMillis`; `shift(line)` adds a gap from some line on.
TrackTimes track(std::int32_t count, std::int64_t start, std::int64_t stepMillis,
    const std::function<std::int64_t(std::int32_t)>& shift = {})
{
    std::vector<std::int64_t> millis;
    for (std::int32_t line = 1; line <= count; ++line)
        millis.push_back(start + (line - 1) * stepMillis + (shift ? shift(line) : 0));
    return TrackTimes(std::move(millis));
}

// Two minutes at 10 Hz from 23:59:00, read from the times as a track keeps them.
TrackTimes acrossMidnight()
{
    TrackTable table;
    for (int k = 0; k < 1200; ++k) {
        const int tenths = (86340 * 10 + k) % (86400 * 10);
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%d", tenths / 36000, tenths / 600 % 60,
            tenths / 10 % 60, tenths % 10);
        TrackRecord r;
        std::copy(text, text + 10, r.strGPSTime.begin());
        table.append(r);
    }
    auto result = CheckTrackTimes(table);
    EXPECT_TRUE(result.times);
    return result.times.value_or(TrackTimes({}));
}

// Presentation times of a 29.97 fps video, as the player keeps them.
std::vector<double> ntscFrameTimes(std::int32_t frames)
{
    std::vector<double> times;
    for (std::int32_t f = 0; f < frames; ++f)
        times.push_back(f * 1001.0 / 30000.0);
    return times;
}

TEST(FollowByGpsTime, FindsTheRecordLoggedAtEachFrame)
{
    const std::vector<double> video = ntscFrameTimes(40000);
    const TrackTimes tenHz = track(7000, noon, 100);
    const TrackTimes gap = track(7000, noon, 100, [](std::int32_t line) { return line >= 3000 ? 5000 : 0; });
    const TrackTimes oneHz = track(700, noon, 1000);
    const TrackTimes midnight = acrossMidnight();
    struct Case {
        const char* what;
        const TrackTimes& times;
        std::int32_t syncLine, syncFrame, frame;
        std::int32_t byGpsTime, byFrames;
    };
    const Case cases[] = {
        { "anchor", tenHz, 1, 0, 0, 1, 1 },
        { "ten minutes on, 29.97 fps against 10 Hz", tenHz, 1, 0, 17983, 6001, 5995 },
        { "one record a tenth of a second", tenHz, 1, 0, 3, 2, 2 },
        { "three frames short of a tenth", tenHz, 1, 0, 2, 1, 1 },
        { "past the end of the track: the last record", tenHz, 1, 0, 35999, 7000, 7000 },
        { "before the gap", gap, 1, 0, 8900, 2970, 2967 },
        { "inside the gap: the last record before it", gap, 1, 0, 9051, 2999, 3018 },
        { "after the gap: later lines moved by 50", gap, 1, 0, 17983, 5951, 5995 },
        { "1 Hz", oneHz, 1, 0, 17983, 601, 700 },
        { "1 Hz, a frame before the second", oneHz, 1, 0, 29, 1, 10 },
        { "1 Hz, the frame after the second", oneHz, 1, 0, 30, 2, 11 },
        { "a frame before the anchor", tenHz, 3001, 9000, 8999, 3000, 3000 },
        { "four frames before the anchor", tenHz, 3001, 9000, 8996, 2999, 2999 },
        { "far before the anchor: line 1", tenHz, 3001, 9000, 0, 1, 1 },
        { "across midnight", midnight, 1, 0, 1800, 601, 601 },
        { "across midnight, a frame before", midnight, 1, 0, 1798, 600, 600 },
        { "after the last record: the last", tenHz, 6990, 0, 600, 7000, 7000 },
        { "anchored past the end of a shorter track", oneHz, 900, 0, 30, 700, 700 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double syncSeconds = video[static_cast<std::size_t>(c.syncFrame)];
        const double frameSeconds = video[static_cast<std::size_t>(c.frame)];
        EXPECT_EQ(FollowLineByGpsTime(c.times, c.syncLine, syncSeconds, frameSeconds), c.byGpsTime);
        EXPECT_EQ(FollowLine(c.syncLine, c.syncFrame, c.frame, c.times.count()), c.byFrames);
    }
}

// A logger at 18 Hz writing "hh:mm:ss.fff": ten seconds from noon, read by the track reader, record k
// logged at k * 1000 / 18 ms rounded. Kept to tenths, records 3 and 4 (.111 and .167) would share a time.
TrackTimes eighteenHz()
{
    std::string file;
    for (int k = 0; k < 180; ++k) {
        const int ms = (k * 1000 + 9) / 18;
        char line[128];
        std::snprintf(line, sizeof line, "%d,12:00:%02d.%03d,3,4447.72882,9215.10000,6.5,7.25,8,9,10,11,12,13.5\r\n",
            k + 1, ms / 1000, ms % 1000);
        file += line;
    }
    const TrackReadResult read = ReadTrackBytes(file, "18hz.DAT");
    EXPECT_TRUE(read.table);
    if (!read.table)
        return TrackTimes({});
    EXPECT_EQ(gpsTimeText(read.table->gpsTime(4)), "12:00:00.1"); // shown as the file's first 10 characters
    auto checked = CheckTrackTimes(*read.table);
    EXPECT_TRUE(checked.times);
    return checked.times.value_or(TrackTimes({}));
}

TEST(FollowByGpsTime, EighteenHertzMillisecondTimesFollowToTheirOwnRecord)
{
    const TrackTimes times = eighteenHz();
    ASSERT_EQ(times.count(), 180);
    EXPECT_EQ(times.millis(4), noon + 167);
    const std::vector<double> video = ntscFrameTimes(300);
    // Every frame of ten seconds at 29.97 fps, anchored at record 1 and frame 0: the record whose time
    // is the last not later than the frame's, found from the logged milliseconds.
    for (std::int32_t f = 0; f < 299; ++f) {
        const std::int64_t frameMillis = f * 1001 / 30; // whole milliseconds, rounded down
        std::int32_t expected = 1;
        for (std::int32_t k = 0; k < 180; ++k)
            if ((k * 1000 + 9) / 18 <= frameMillis)
                expected = k + 1;
        ASSERT_EQ(FollowLineByGpsTime(times, 1, 0.0, video[static_cast<std::size_t>(f)]), expected) << "frame " << f;
    }
    // Frame 4 (133.47 ms) is after record 3 (111 ms) and before record 4 (167 ms): tenths would show 4.
    EXPECT_EQ(FollowLineByGpsTime(times, 1, 0.0, video[4]), 3);
}

TEST(FollowByGpsTime, RepeatedTimesFollowToTheLaterRecord)
{
    const TrackTimes times({ noon, noon + 100, noon + 100, noon + 200 });
    EXPECT_EQ(FollowLineByGpsTime(times, 1, 0.0, 0.1), 3);
    EXPECT_EQ(FollowLineByGpsTime(times, 1, 0.0, 0.15), 3);
    EXPECT_EQ(FollowLineByGpsTime(times, 2, 0.0, 0.0), 3);
    EXPECT_EQ(FollowLineByGpsTime(times, 3, 0.0, -0.001), 1);
}

TEST(FollowByGpsTime, ATenthInTheVideoClockReachesTheRecordOfThatTenth)
{
    // 0.3 - 0.1 is 0.19999999999999998 in doubles.
    const TrackTimes times({ 0, 100, 200, 300 });
    EXPECT_EQ(FollowLineByGpsTime(times, 1, 0.1, 0.3), 3);
    EXPECT_EQ(FollowLineByGpsTime(times, 4, 0.3, 0.1), 2);
}

TEST(FollowByGpsTime, FramesFarFromTheAnchorStayInTheTrack)
{
    const TrackTimes times = track(10, noon, 100);
    EXPECT_EQ(FollowLineByGpsTime(times, 5, 0.0, 1e300), 10);
    EXPECT_EQ(FollowLineByGpsTime(times, 5, 0.0, -1e300), 1);
    EXPECT_EQ(FollowLineByGpsTime(times, 5, 1e300, 0.0), 1);
}

} // namespace
