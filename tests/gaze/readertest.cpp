// Each export kind read from a small export made here, with its quirks: clocks below zero, frames
// numbered from the whole recording, units mixed in one export, CRLF beside LF, byte order marks,
// packets out of time order.
#include "gazefixtures.h"

#include "gaze/fixationdetection.h"
#include "gaze/framemapping.h"
#include "gaze/gazeread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using rira::GazeReadResult;
using rira::GazeRecording;
using rira::test::ExportFolder;
using rira::test::Lines;

std::string num(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

const GazeRecording& ok(const GazeReadResult& r)
{
    if (r.error)
        ADD_FAILURE() << r.error->message();
    static const GazeRecording none;
    return r.recording ? *r.recording : none;
}

// A Pupil Player export of frames 100..111 of a recording whose clock is below zero, the world video
// at a variable rate (frames 1/30 s and 1/15 s apart in turn); gaze at 100 Hz; gaze_positions.csv
// with CRLF line ends, the other files with LF.
struct PupilExport {
    static constexpr double kFirstFrame = -12.5;
    static constexpr int kFrames = 12;
    std::vector<double> world;

    explicit PupilExport(const ExportFolder& dir, const std::string& at = "exports/000")
    {
        double t = kFirstFrame;
        std::vector<std::string> rows { "# timestamps [seconds],pts" };
        for (int k = 0; k < kFrames; ++k) {
            world.push_back(t);
            rows.push_back(num(t) + "," + std::to_string(k * 512));
            t += k % 2 == 0 ? 1.0 / 30 : 1.0 / 15;
        }
        dir.write(at + "/world_timestamps.csv", Lines(rows));
        dir.write(at + "/export_info.csv",
            Lines({ "key,value", "Player Software Version,3.5.1", "Frame Index Range:,100 - 111",
                "Relative Time Range,00:03.333 - 00:03.800" }));
        std::vector<std::string> gaze {
            "gaze_timestamp,world_index,confidence,norm_pos_x,norm_pos_y,base_data"
        };
        for (int i = 0; i < 40; ++i) {
            const double ts = kFirstFrame - 0.02 + i * 0.01;
            const std::string conf = i == 7 ? "0.35" : "0.98";
            const std::string pos = i == 9 ? "," : num(0.25 + i * 0.01) + "," + num(0.75);
            gaze.push_back(num(ts) + "," + std::to_string(100 + i / 5) + "," + conf + "," + pos + ",\"1 2\"");
        }
        dir.write(at + "/gaze_positions.csv", Lines(gaze, "\r\n"));
        // Start in seconds on the tracker's clock, duration in milliseconds, frames of the whole recording.
        dir.write(at + "/fixations.csv",
            Lines({ "id,start_timestamp,duration,start_frame_index,end_frame_index,norm_pos_x,norm_pos_y,"
                    "dispersion,confidence,method",
                "3," + num(world[2]) + ",100.0,102,104,0.4,0.2,1.1,0.9,pupil",
                "4," + num(world[6] + 0.001) + ",150.0,106,110,0.6,0.8,1.2,0.95,pupil" }));
    }
};

TEST(PupilPlayerExport, TimesFromTheFirstFrameOnAClockBelowZero)
{
    ExportFolder dir;
    const PupilExport e(dir);
    const GazeReadResult r = rira::ReadGazeRecording(dir.path("exports/000"));
    const GazeRecording& g = ok(r);
    ASSERT_EQ(g.samples.size(), 40u);
    ASSERT_EQ(g.frameTimes.size(), 12u);
    EXPECT_EQ(g.frameTimes[0], 0.0);
    EXPECT_NEAR(g.frameTimes[3], e.world[3] - e.world[0], 1e-6); // as written, to the microsecond
    EXPECT_NEAR(g.samples[0].time, -0.02, 1e-9); // before the first frame
    EXPECT_NEAR(g.samples[5].time, 0.03, 1e-9);
    // Origin at the bottom left turned to the top left.
    EXPECT_NEAR(g.samples[5].x, 0.30, 1e-9);
    EXPECT_NEAR(g.samples[5].y, 0.25, 1e-9);
    ASSERT_TRUE(g.samples[5].confidence);
    EXPECT_TRUE(g.samples[5].valid);
    // Under the confidence threshold, and without a position: gaps.
    EXPECT_FALSE(g.samples[7].valid);
    EXPECT_FALSE(g.samples[9].valid);
    EXPECT_EQ(g.firstFrameNumber, 100);
}

TEST(PupilPlayerExport, FixationsInSecondsAndMillisecondsOnFramesOfThePartExported)
{
    ExportFolder dir;
    const PupilExport e(dir);
    const GazeReadResult read1 = rira::ReadGazeRecording(dir.path("exports/000"));
    const GazeRecording& g = ok(read1);
    ASSERT_TRUE(g.hasExportFixations);
    ASSERT_EQ(g.fixations.size(), 2u);
    const rira::GazeFixation& f = g.fixations[1];
    EXPECT_EQ(f.id, 4);
    EXPECT_NEAR(f.end - f.start, 0.150, 1e-9);
    // Frames 106..110 of the whole recording are frames 6..10 of the exported video, and the times
    // land on the same frames.
    EXPECT_EQ(f.startFrame, 6);
    EXPECT_EQ(f.endFrame, 10);
    const rira::GazeFrameMapping map(g, {});
    EXPECT_EQ(map.frameAt(f.start).frame, f.startFrame);
    EXPECT_EQ(map.frameAt(g.fixations[0].start).frame, g.fixations[0].startFrame);
    EXPECT_NEAR(f.y, 0.2, 1e-9);
}

TEST(PupilPlayerExport, FoundFromTheRecordingFolderOrOneOfItsFiles)
{
    ExportFolder dir;
    const PupilExport e(dir);
    const GazeReadResult fromRecording = rira::ReadGazeRecording(dir.path());
    EXPECT_EQ(ok(fromRecording).samples.size(), 40u);
    const GazeReadResult fromFile = rira::ReadGazeRecording(dir.path("exports/000/gaze_positions.csv"));
    EXPECT_EQ(ok(fromFile).samples.size(), 40u);
    const PupilExport second(dir, "exports/001");
    const GazeReadResult two = rira::ReadGazeRecording(dir.path());
    ASSERT_TRUE(two.error);
    EXPECT_NE(two.error->message().find("several Pupil Player exports"), std::string::npos);
}

TEST(PupilPlayerExport, AFixationsFileWithOnlyItsHeaderHasNoFixations)
{
    ExportFolder dir;
    const PupilExport e(dir);
    dir.write("exports/000/fixations.csv",
        "id,start_timestamp,duration,start_frame_index,end_frame_index,norm_pos_x,norm_pos_y,dispersion,"
        "confidence,method\n");
    const GazeReadResult read2 = rira::ReadGazeRecording(dir.path("exports/000"));
    const GazeRecording& g = ok(read2);
    EXPECT_TRUE(g.hasExportFixations);
    EXPECT_TRUE(g.fixations.empty());
}

// A Neon recording's Timeseries export: 30 frames a second from a UTC time in nanoseconds, gaze at
// 200 Hz in scene pixels.
constexpr std::int64_t kNeonStart = 1670410000123456789;
constexpr std::int64_t kNeonFrame = 33'333'333;

void writeNeon(const ExportFolder& dir)
{
    std::vector<std::string> world { "section id,recording id,timestamp [ns]" };
    for (int k = 0; k < 10; ++k)
        world.push_back("s1,r1," + std::to_string(kNeonStart + k * kNeonFrame));
    dir.write("world_timestamps.csv", Lines(world));
    std::vector<std::string> gaze { "section id,recording id,timestamp [ns],gaze x [px],gaze y [px],worn,"
                                    "fixation id,blink id,azimuth [deg],elevation [deg]" };
    for (int i = 0; i < 60; ++i) {
        const std::int64_t ts
            = i == 20 ? kNeonStart + 3 * kNeonFrame : kNeonStart - 10'000'000 + i * 5'000'000;
        const std::string pos = i == 11 ? "," : std::to_string(400 + i) + ".0,300.0";
        const std::string worn = i == 12 ? "0" : "1";
        gaze.push_back("s1,r1," + std::to_string(ts) + "," + pos + "," + worn + ",,,1.0,2.0");
    }
    // Sample 20 is at frame 3's time exactly; the ones after it go back in time, so drop them.
    gaze.resize(22);
    dir.write("gaze.csv", Lines(gaze));
    dir.write("fixations.csv",
        Lines({ "section id,recording id,fixation id,start timestamp [ns],end timestamp [ns],duration [ms],"
                "fixation x [px],fixation y [px],azimuth [deg],elevation [deg]",
            "s1,r1,1," + std::to_string(kNeonStart + kNeonFrame) + ","
                + std::to_string(kNeonStart + 5 * kNeonFrame) + ",133,800,600,0,0" }));
}

TEST(PupilCloudExport, NanosecondTimesStayExactAndPixelsAreNormalised)
{
    ExportFolder dir;
    writeNeon(dir);
    const GazeReadResult read3 = rira::ReadGazeRecording(dir.path());
    const GazeRecording& g = ok(read3);
    ASSERT_EQ(g.samples.size(), 21u);
    ASSERT_EQ(g.frameTimes.size(), 10u);
    EXPECT_EQ(g.samples[20].time, g.frameTimes[3]); // the same nanosecond, the same double
    const rira::GazeFrameMapping map(g, {});
    EXPECT_EQ(map.frameAt(g.samples[20].time).frame, 3);
    EXPECT_NEAR(g.samples[2].time, 0.0, 1e-12);
    // 1600 x 1200 assumed, and said.
    EXPECT_NEAR(g.samples[2].x, 402.0 / 1600, 1e-12);
    EXPECT_NEAR(g.samples[2].y, 0.25, 1e-12);
    EXPECT_FALSE(g.notes.empty());
    EXPECT_FALSE(g.samples[11].valid);
    EXPECT_FALSE(g.samples[12].valid); // not worn
    ASSERT_EQ(g.fixations.size(), 1u);
    EXPECT_EQ(map.frameAt(g.fixations[0].start).frame, 1);
    EXPECT_EQ(map.frameAt(g.fixations[0].end).frame, 5);
    EXPECT_DOUBLE_EQ(g.fixations[0].x, 0.5);

    rira::GazeReadOptions options;
    options.pixels = rira::GazePictureSize { 1088, 1080 };
    const GazeReadResult read4 = rira::ReadGazeRecording(dir.path(), options);
    const GazeRecording& invisible = ok(read4);
    EXPECT_NEAR(invisible.samples[2].y, 300.0 / 1080, 1e-12);
    EXPECT_TRUE(invisible.notes.empty());
}

// The export states no picture size, but its info.json names the tracker: the picture is that
// tracker's scene camera's, the kind names the tracker (detection takes its field of view from it),
// and a note says the size was assumed. Without a usable info.json, Neon's, said in the note.
TEST(PupilCloudExport, TheTrackerAndItsScenePictureFromInfoJson)
{
    struct Case {
        const char* what;
        const char* info; // nullptr: no info.json
        const char* tracker; // as DefaultFieldOfView knows it
        int width;
        int height;
        const char* noteSays;
    };
    const Case cases[] = {
        { "Neon", R"({"module_serial_number":"n3x4m","frame_name":"Just act natural","recording_id":"r1"})",
            "Neon", 1600, 1200, "info.json names a Neon module" },
        { "Invisible",
            R"({"glasses_serial_number":"g7k2p","scene_camera_serial_number":"c9q1z","recording_id":"r1"})",
            "Pupil Invisible", 1088, 1080, "info.json names Pupil Invisible glasses" },
        { "no info.json", nullptr, "Pupil Cloud", 1600, 1200, "the export has no info.json" },
        { "names neither", R"({"recording_id":"r1"})", "Pupil Cloud", 1600, 1200, "names neither" },
        { "damaged", R"({"module_serial_number":)", "Pupil Cloud", 1600, 1200, "info.json, character 25" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportFolder dir;
        writeNeon(dir);
        if (c.info)
            dir.write("info.json", c.info);
        const GazeReadResult read = rira::ReadGazeRecording(dir.path());
        const GazeRecording& g = ok(read);
        ASSERT_EQ(g.samples.size(), 21u);
        EXPECT_NEAR(g.samples[2].x, 402.0 / c.width, 1e-12);
        EXPECT_NEAR(g.samples[2].y, 300.0 / c.height, 1e-12);
        EXPECT_EQ(rira::DefaultFieldOfView(g.kind).xDeg, rira::DefaultFieldOfView(c.tracker).xDeg) << g.kind;
        std::string notes;
        for (const std::string& n : g.notes)
            notes += n + "\n";
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_NE(notes.find(size + " scene picture"), std::string::npos) << notes;
        EXPECT_NE(notes.find(c.noteSays), std::string::npos) << notes;
        // The user's size (or the video's) goes before the tracker's, and nothing is assumed then.
        rira::GazeReadOptions options;
        options.pixels = rira::GazePictureSize { 800, 600 };
        const GazeReadResult given = rira::ReadGazeRecording(dir.path(), options);
        EXPECT_NEAR(ok(given).samples[2].x, 402.0 / 800, 1e-12);
        EXPECT_EQ(ok(given).kind, g.kind);
    }
}

TEST(PupilCloudExport, AnotherCloudExportUnderTheSameNamesIsRefusedByItsColumns)
{
    ExportFolder dir;
    writeNeon(dir);
    dir.write("gaze.csv", Lines({ "section id,recording id,timestamp [ns],x [px],y [px]", "s,r,1,2,3" }));
    const GazeReadResult r = rira::ReadGazeRecording(dir.path());
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->message(),
        dir.path("gaze.csv")
            + ", line 1: has no columns \"gaze x [px]\", \"gaze y [px]\", \"worn\": it is not a Timeseries "
              "export's gaze.csv");
}

// Glasses 2: a gaze packet every 20 ms (ts in microseconds); vts packets tie the clock to the video.
std::string g2Gaze(std::int64_t ts, double x, int status = 0)
{
    if (status != 0)
        return "{\"ts\":" + std::to_string(ts) + ",\"s\":" + std::to_string(status) + ",\"gidx\":1,\"l\":1}";
    return "{\"ts\":" + std::to_string(ts) + ",\"s\":0,\"gidx\":1,\"l\":1,\"gp\":[" + num(x) + ",0.5]}";
}
std::string g2Vts(std::int64_t ts, std::int64_t vts)
{
    return "{\"ts\":" + std::to_string(ts) + ",\"s\":0,\"vts\":" + std::to_string(vts) + "}";
}

TEST(Glasses2Recording, TwoSegmentsAndAVtsPacketWrittenAfterItsFirstSamples)
{
    ExportFolder dir;
    // Segment 1: gaze from ts 1,000,000; the vts packet of ts 1,050,000 (video time 0) is written after
    // the samples of 1,000,000..1,060,000, and a second packet 1 s later says video time 1,000,000 -
    // 3,000 (the clocks drift). A pupil packet out of time order lies between them.
    std::vector<std::string> one;
    for (int i = 0; i < 4; ++i)
        one.push_back(g2Gaze(1'000'000 + i * 20'000, 0.1 * i, i == 1 ? 1 : 0));
    one.push_back("{\"ts\":900000,\"s\":0,\"eye\":\"left\",\"pd\":4.2}");
    one.push_back(g2Vts(1'050'000, 0));
    for (int i = 4; i < 60; ++i)
        one.push_back(g2Gaze(1'000'000 + i * 20'000, 0.5));
    one.push_back(g2Vts(2'050'000, 997'000));
    for (int i = 60; i < 70; ++i)
        one.push_back(g2Gaze(1'000'000 + i * 20'000, 0.5));
    dir.write("recording/segments/1/livedata.json.gz", Lines(one), true);
    dir.write("recording/segments/2/livedata.json.gz",
        Lines({ g2Vts(9'000'000, 40'000), g2Gaze(9'000'000, 0.9), g2Gaze(9'020'000, 0.8) }), true);

    const GazeReadResult read5 = rira::ReadGazeRecording(dir.path("recording"));
    const GazeRecording& g = ok(read5);
    EXPECT_EQ(g.segmentCount, 2);
    ASSERT_EQ(g.samples.size(), 72u);
    // Before the first vts packet: placed by it, before the video's start.
    EXPECT_NEAR(g.samples[0].time, -0.050, 1e-12);
    EXPECT_NEAR(g.samples[3].time, 0.010, 1e-12);
    EXPECT_FALSE(g.samples[1].valid); // status 1
    EXPECT_EQ(g.samples[1].segment, 1);
    // At the second packet and after it: by it.
    EXPECT_NEAR(g.samples[52].time, 2.040 - 1.050, 1e-12); // ts 2,040,000: still by the first
    EXPECT_NEAR(g.samples[53].time, 2.060 - 2.050 + 0.997, 1e-12);
    EXPECT_NEAR(g.samples[69].time, 2.380 - 2.050 + 0.997, 1e-12);
    // Segment 2 on its own video's clock.
    EXPECT_EQ(g.samples[70].segment, 2);
    EXPECT_NEAR(g.samples[70].time, 0.040, 1e-12);
    EXPECT_NEAR(g.samples[71].x, 0.8, 1e-12);
}

TEST(Glasses3Recording, EmptyDataIsAGapAndOtherLinesAreNotSamples)
{
    ExportFolder dir;
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) {
        const std::string t = num(0.01 * i);
        if (i == 4)
            lines.push_back("{\"type\":\"gaze\",\"timestamp\":" + t + ",\"data\":{}}");
        else
            lines.push_back("{\"type\":\"gaze\",\"timestamp\":" + t + ",\"data\":{\"gaze2d\":["
                + num(0.2 + 0.01 * i) + ",0.4],\"gaze3d\":[1,2,3]}}");
        if (i == 10)
            lines.push_back(
                "{\"type\":\"syncport\",\"timestamp\":0.05,\"data\":{\"direction\":\"in\",\"value\":1}}");
    }
    dir.write("rec/gazedata.gz", Lines(lines), true);
    dir.write("rec/scenevideo.mp4", "not looked at");
    const GazeReadResult read6 = rira::ReadGazeRecording(dir.path("rec"));
    const GazeRecording& g = ok(read6);
    ASSERT_EQ(g.samples.size(), 30u);
    EXPECT_FALSE(g.samples[4].valid);
    EXPECT_TRUE(g.samples[5].valid);
    EXPECT_NEAR(g.samples[29].time, 0.29, 1e-12);
    EXPECT_NEAR(g.samples[29].x, 0.49, 1e-12);
    EXPECT_EQ(g.sceneVideo, dir.path("rec/scenevideo.mp4"));
    EXPECT_EQ(g.timeBase, rira::GazeTimeBase::SceneVideo);
}

// A Pro Lab export: time in microseconds (no unit named), durations in milliseconds, an event row,
// eyes not found, a fixation over three rows.
std::vector<std::vector<std::string>> proLabRows()
{
    std::vector<std::vector<std::string>> rows { { "Recording timestamp", "Sensor", "Recording media width",
        "Recording media height", "Gaze point X", "Gaze point Y", "Eye movement type",
        "Eye movement type index", "Gaze event duration", "Fixation point X", "Fixation point Y", "Event" } };
    for (int i = 0; i < 24; ++i) {
        const std::string t = std::to_string(1'000'000 + i * 8'333);
        if (i == 6)
            rows.push_back({ t, "", "", "", "", "", "", "", "", "", "", "KeyPress" });
        std::string type = i >= 10 && i < 13 ? "Fixation" : i == 15 ? "EyesNotFound" : "Saccade";
        const std::string index = i >= 10 && i < 13 ? "7" : "2";
        rows.push_back({ t, "Eye Tracker", "1920", "1080", i == 15 ? "" : "960", i == 15 ? "" : "540", type,
            index, type == "Fixation" ? "25" : "8", type == "Fixation" ? "480" : "",
            type == "Fixation" ? "270" : "", "" });
    }
    return rows;
}

std::string joined(const std::vector<std::vector<std::string>>& rows, char separator)
{
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            out += (i ? std::string(1, separator) : std::string()) + row[i];
        out += "\r\n";
    }
    return out;
}

TEST(TobiiProLabExport, TabSeparatedAndCommaSeparatedWithAByteOrderMarkReadTheSame)
{
    ExportFolder dir;
    dir.write("lab.tsv", joined(proLabRows(), '\t'));
    dir.write("lab.csv", "\xEF\xBB\xBF" + joined(proLabRows(), ','));
    for (const char* name : { "lab.tsv", "lab.csv" }) {
        SCOPED_TRACE(name);
        const GazeReadResult read7 = rira::ReadGazeRecording(dir.path(name));
        const GazeRecording& g = ok(read7);
        ASSERT_EQ(g.samples.size(), 24u); // the event row is no sample
        EXPECT_EQ(g.timeBase, rira::GazeTimeBase::RecordingClock);
        EXPECT_NEAR(g.samples[1].time, 1.008333, 1e-12);
        EXPECT_NEAR(g.samples[1].x, 0.5, 1e-12);
        EXPECT_FALSE(g.samples[15].valid);
        ASSERT_EQ(g.fixations.size(), 1u);
        EXPECT_EQ(g.fixations[0].id, 7);
        EXPECT_NEAR(g.fixations[0].start, 1.083330, 1e-12);
        EXPECT_NEAR(g.fixations[0].end, 1.108330, 1e-12);
        EXPECT_NEAR(g.fixations[0].x, 0.25, 1e-12);
    }
}

TEST(TobiiProLabExport, AUnitInTheTimeColumnsNameAndDecimalCommas)
{
    ExportFolder dir;
    dir.write("lab.tsv",
        Lines({ "Recording timestamp [ms]\tSensor\tGaze point X\tGaze point Y",
            "1000,5\tEye Tracker\t96,0\t54", "1008,5\tEye Tracker\t192\t108" }));
    rira::GazeReadOptions options;
    options.pixels = rira::GazePictureSize { 1920, 1080 };
    const GazeReadResult read8 = rira::ReadGazeRecording(dir.path("lab.tsv"), options);
    const GazeRecording& g = ok(read8);
    ASSERT_EQ(g.samples.size(), 2u);
    EXPECT_NEAR(g.samples[0].time, 1.0005, 1e-12);
    EXPECT_NEAR(g.samples[0].x, 0.05, 1e-12);
    EXPECT_NEAR(g.samples[1].y, 0.1, 1e-12);
}

TEST(GazeTable, NamedColumnsInMillisecondsAndPixels)
{
    ExportFolder dir;
    std::vector<std::string> rows { "frame,t_ms,px,py" };
    for (int i = 0; i < 30; ++i)
        rows.push_back(std::to_string(i) + "," + std::to_string(i * 4) + "," + (i == 3 ? "," : "64,48"));
    dir.write("plain.csv", Lines(rows));
    rira::GazeReadOptions options;
    options.table = rira::GazeTableColumns { "t_ms", "px", "py" };
    options.pixels = rira::GazePictureSize { 640, 480 };
    const GazeReadResult read9 = rira::ReadGazeRecording(dir.path("plain.csv"), options);
    const GazeRecording& g = ok(read9);
    ASSERT_EQ(g.samples.size(), 30u);
    EXPECT_NEAR(g.samples[2].time, 0.008, 1e-12);
    EXPECT_NEAR(g.samples[2].x, 0.1, 1e-12);
    EXPECT_FALSE(g.samples[3].valid);
    // Without --columns the table is of no kind known.
    const GazeReadResult r = rira::ReadGazeRecording(dir.path("plain.csv"));
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->reason.find("--columns TIME,X,Y"), std::string::npos);
}

} // namespace
