// Every export kind's times read to the nanosecond and put on the right frame. One row per kind,
// each on its own clock and in its own unit; the samples of every row sit at the same places around
// the frames: on a frame time, one unit of the kind just before and just after it, on the midpoint
// of two frames (a tie: the earlier frame) and one unit either side of it, and one unit before the
// first frame. A reader that goes through a binary fraction anywhere (a clock's seconds with more
// digits than a double holds, a unit multiplied by 0.001) misses by nanoseconds and fails here.
#include "gazefixtures.h"

#include "gaze/framemapping.h"
#include "gaze/gazeread.h"
#include "gaze/gazetext.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>

namespace {

using rira::FramePlace;
using rira::GazeReadResult;
using rira::GazeRecording;
using rira::test::ExportFolder;
using rira::test::Lines;

// `ns` written in a unit that has `unitDigits` digits of a nanosecond (9: seconds, 6: milliseconds,
// 3: microseconds, 0: nanoseconds), every digit kept: (-1700000000123456789, 9) is
// "-1700000000.123456789".
std::string decimal(std::int64_t ns, int unitDigits)
{
    const bool negative = ns < 0;
    const std::uint64_t magnitude
        = negative ? 0 - static_cast<std::uint64_t>(ns) : static_cast<std::uint64_t>(ns);
    std::uint64_t unit = 1;
    for (int i = 0; i < unitDigits; ++i)
        unit *= 10;
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / unit);
    if (unitDigits > 0) {
        std::string fraction = std::to_string(magnitude % unit);
        text += "." + std::string(static_cast<std::size_t>(unitDigits) - fraction.size(), '0') + fraction;
    }
    return text;
}

// What a row's fixture is to hold: its samples' times and its frames' times, in ns from its clock's
// origin (`clockNs` plus the times of the table below).
struct Fixture {
    std::int64_t clockNs;
    std::vector<std::int64_t> sampleNs; // on the kind's own clock
    std::vector<std::int64_t> frameNs; // on the kind's own clock, for kinds whose export holds them
};

// What a row's writer hands back: the path to read and how to read and map it.
struct Written {
    std::string path;
    rira::GazeReadOptions options;
    rira::GazeMappingSettings mapping;
};

struct Row {
    const char* kind;
    // The kind's smallest step, in ns: times are written in whole units of it.
    std::int64_t stepNs;
    std::int64_t clockNs;
    // The recording's times count from the clock's origin (the first frame, or the packet that
    // ties the clock to the video) rather than from the clock's own zero.
    bool countsFromOrigin;
    std::function<Written(const ExportFolder&, const Fixture&)> write;
};

// Frames of the video, in ns from its first: a 29.97 Hz rate as the nearest whole steps. Frames 1
// and 2 have their midpoint at 50,050,000 ns for both steps.
std::vector<std::int64_t> videoFrames(std::int64_t step)
{
    if (step == 1)
        return { 0, 33'366'667, 66'733'333, 100'100'000 };
    return { 0, 33'367'000, 66'733'000, 100'100'000 };
}

struct Place {
    const char* what;
    std::int64_t (*ns)(const std::vector<std::int64_t>& frames, std::int64_t step);
    std::optional<std::int64_t> frame; // none: before the video
};

constexpr std::int64_t kMidpoint = 50'050'000;

// In time order, as the samples are written.
const Place kPlaces[] = {
    { "a step before the first frame", [](const auto&, std::int64_t s) { return -s; }, std::nullopt },
    { "on the first frame", [](const auto& f, std::int64_t) { return f[0]; }, 0 },
    { "a step before frame 1", [](const auto& f, std::int64_t s) { return f[1] - s; }, 1 },
    { "on frame 1", [](const auto& f, std::int64_t) { return f[1]; }, 1 },
    { "a step after frame 1", [](const auto& f, std::int64_t s) { return f[1] + s; }, 1 },
    { "a step before the midpoint", [](const auto&, std::int64_t s) { return kMidpoint - s; }, 1 },
    { "on the midpoint: the earlier frame", [](const auto&, std::int64_t) { return kMidpoint; }, 1 },
    { "a step after the midpoint", [](const auto&, std::int64_t s) { return kMidpoint + s; }, 2 },
    { "on the last frame", [](const auto& f, std::int64_t) { return f[3]; }, 3 },
};

std::vector<double> seconds(const std::vector<std::int64_t>& ns)
{
    std::vector<double> s;
    for (const std::int64_t v : ns)
        s.push_back(static_cast<double>(v) / 1e9);
    return s;
}

Written pupilPlayer(const ExportFolder& dir, const Fixture& f)
{
    std::vector<std::string> world { "# timestamps [seconds],pts" };
    for (const std::int64_t t : f.frameNs)
        world.push_back(decimal(t, 9) + ",0");
    dir.write("world_timestamps.csv", Lines(world));
    std::vector<std::string> gaze { "gaze_timestamp,world_index,confidence,norm_pos_x,norm_pos_y" };
    for (const std::int64_t t : f.sampleNs)
        gaze.push_back(decimal(t, 9) + ",0,0.99,0.5,0.5");
    dir.write("gaze_positions.csv", Lines(gaze));
    return { dir.path(), {}, {} };
}

Written pupilCloud(const ExportFolder& dir, const Fixture& f)
{
    std::vector<std::string> world { "section id,recording id,timestamp [ns]" };
    for (const std::int64_t t : f.frameNs)
        world.push_back("s,r," + decimal(t, 0));
    dir.write("world_timestamps.csv", Lines(world));
    std::vector<std::string> gaze { "section id,recording id,timestamp [ns],gaze x [px],gaze y [px],worn" };
    for (const std::int64_t t : f.sampleNs)
        gaze.push_back("s,r," + decimal(t, 0) + ",800,600,1");
    dir.write("gaze.csv", Lines(gaze));
    return { dir.path(), {}, {} };
}

// Glasses 2: microseconds on the unit's clock, tied to the video by a vts packet at the clock's
// origin that says video time 0.
Written glasses2(const ExportFolder& dir, const Fixture& f)
{
    std::vector<std::string> lines { "{\"ts\":" + decimal(f.clockNs / 1000, 0) + ",\"s\":0,\"vts\":0}" };
    for (const std::int64_t t : f.sampleNs)
        lines.push_back("{\"ts\":" + decimal(t / 1000, 0) + ",\"s\":0,\"gp\":[0.5,0.5],\"l\":1}");
    dir.write("livedata.json.gz", Lines(lines), true);
    return { dir.path(), {}, { 0, seconds(videoFrames(1000)), {} } };
}

// Glasses 3: seconds from the scene video's first frame, as decimals.
Written glasses3(const ExportFolder& dir, const Fixture& f)
{
    std::vector<std::string> lines;
    for (const std::int64_t t : f.sampleNs)
        lines.push_back(
            "{\"type\":\"gaze\",\"timestamp\":" + decimal(t, 9) + ",\"data\":{\"gaze2d\":[0.5,0.5]}}");
    dir.write("gazedata.gz", Lines(lines), true);
    return { dir.path(), {}, { 0, seconds(videoFrames(1)), {} } };
}

// Pro Lab and the plain table count from a moment of their own; the video is tied to them by an
// offset of minus their clock's origin.
rira::GazeMappingSettings byOffset(const Fixture& f, std::int64_t step)
{
    return { static_cast<double>(-f.clockNs) / 1e6, seconds(videoFrames(step)), {} };
}

Written proLab(const ExportFolder& dir, const Fixture& f, const char* unit, int unitDigits)
{
    std::vector<std::string> rows { std::string("Recording timestamp") + unit
        + "\tSensor\tGaze point X\tGaze point Y" };
    for (const std::int64_t t : f.sampleNs)
        rows.push_back(decimal(t, unitDigits) + "\tEye Tracker\t960\t540");
    dir.write("lab.tsv", Lines(rows));
    rira::GazeReadOptions options;
    options.pixels = rira::GazePictureSize { 1920, 1080 };
    return { dir.path("lab.tsv"), options, byOffset(f, unitDigits == 3 ? 1000 : 1) };
}

Written table(const ExportFolder& dir, const Fixture& f, const char* timeColumn, int unitDigits)
{
    std::vector<std::string> rows { std::string(timeColumn) + ",x,y" };
    for (const std::int64_t t : f.sampleNs)
        rows.push_back(decimal(t, unitDigits) + ",0.5,0.5");
    dir.write("plain.csv", Lines(rows));
    rira::GazeReadOptions options;
    options.table = rira::GazeTableColumns { timeColumn, "x", "y" };
    return { dir.path("plain.csv"), options, byOffset(f, 1) };
}

const Row kRows[] = {
    // Seconds as decimals on a clock below zero with more digits than a double holds.
    { "Pupil Player, s on a clock below zero", 1, -1'700'000'000'123'456'789, true, pupilPlayer },
    { "Pupil Cloud, UTC ns", 1, 1'670'410'000'123'456'789, true, pupilCloud },
    { "Glasses 2, us", 1000, 9'876'543'210'123'000, true, glasses2 },
    { "Glasses 3, s from the video", 1, 0, false, glasses3 },
    { "Pro Lab, us by its header", 1000, 10'800'000'000'000, false,
        [](const auto& d, const auto& f) { return proLab(d, f, " [\xCE\xBCs]", 3); } },
    { "Pro Lab, ms by its header", 1, 10'800'000'000'000, false,
        [](const auto& d, const auto& f) { return proLab(d, f, " [ms]", 6); } },
    { "plain table, s", 1, 1'234'567'891'234, false,
        [](const auto& d, const auto& f) { return table(d, f, "time", 9); } },
    { "plain table, ms", 1, 1'234'567'891'234, false,
        [](const auto& d, const auto& f) { return table(d, f, "t_ms", 6); } },
};

class ExactTimes : public ::testing::TestWithParam<Row> { };

TEST_P(ExactTimes, EverySampleOnItsFrameWithItsTimeToTheNanosecond)
{
    const Row& row = GetParam();
    const std::vector<std::int64_t> frames = videoFrames(row.stepNs);
    Fixture f { row.clockNs, {}, {} };
    for (const Place& p : kPlaces)
        f.sampleNs.push_back(row.clockNs + p.ns(frames, row.stepNs));
    for (const std::int64_t t : frames)
        f.frameNs.push_back(row.clockNs + t);

    ExportFolder dir;
    const Written w = row.write(dir, f);
    const GazeReadResult r = rira::ReadGazeRecording(w.path, w.options);
    ASSERT_FALSE(r.error) << r.error->message();
    const GazeRecording& g = *r.recording;
    ASSERT_EQ(g.samples.size(), std::size(kPlaces));
    const rira::GazeFrameMapping map(g, w.mapping);
    ASSERT_TRUE(map.hasFrames());
    for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
        const Place& p = kPlaces[i];
        SCOPED_TRACE(p.what);
        const std::int64_t expected = p.ns(frames, row.stepNs) + (row.countsFromOrigin ? 0 : row.clockNs);
        EXPECT_EQ(std::llround(g.samples[i].time * 1e9), expected);
        const rira::FrameOfTime at = map.frameAt(g.samples[i].time);
        EXPECT_EQ(at.frame, p.frame);
        EXPECT_EQ(at.place, p.frame ? FramePlace::Inside : FramePlace::BeforeVideo);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ExactTimes, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.kind))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(ReadNanos, DecimalsOfAnySizeAndUnitToTheNanosecond)
{
    struct Case {
        const char* text;
        int unitDigits;
        std::optional<std::int64_t> ns;
    };
    const Case cases[] = {
        { "1234.567891234", 9, 1'234'567'891'234 },
        { "-1700000000.123456789", 9, -1'700'000'000'123'456'789 },
        { "  +0.000000001 ", 9, 1 },
        { "1.5e-3", 9, 1'500'000 },
        { "33.366667", 6, 33'366'667 },
        { "9876543210123", 3, 9'876'543'210'123'000 },
        { "0.0000000005", 9, 1 }, // below a nanosecond: half rounds away from zero
        { "-0.0000000005", 9, -1 },
        { "0.00000000049", 9, 0 },
        { "9223372036.854775807", 9, 9'223'372'036'854'775'807 },
        { "9223372036.854775808", 9, std::nullopt }, // beyond std::int64_t
        { "1e300", 9, std::nullopt },
        { "nan", 9, std::nullopt },
        { "12:30", 9, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const rira::NanosRead r = rira::ReadNanos(c.text, c.unitDigits);
        EXPECT_EQ(r.value, c.ns);
        EXPECT_EQ(r.why.empty(), c.ns.has_value());
    }
    EXPECT_EQ(rira::ReadNanos("10800033,366667", 6, true).value, 10'800'033'366'667);
}

} // namespace
