// riradurid gaze and riradurid fixations as processes: an export in, CSV and the exit status out.
#include "gazefixtures.h"
#include "programrun.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using rira::test::ExportFolder;
using rira::test::Lines;

// Runs the gaze and fixations commands on small recordings and compares the CSV they print with
// the exact text expected. Each test writes its input into an ExportFolder, starts the program
// through RunProgram and then looks at the exit status, at standard output for the table and at
// standard error for messages. Status 0 goes with a table or help, 1 with input that cannot be
// used and 2 with a wrong command line. Times come out in seconds and positions as fractions of
// the picture, whatever units the recording uses.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A Neon export: three frames 33,333,333 ns apart; samples before the first frame, either side of
// the midpoint between frames 0 and 1, just past the midpoint between 1 and 2, and after the end.
void writeNeon(const ExportFolder& dir)
{
    // Kept as a 64-bit integer: a double holds every whole number only up to about 9e15, so at
    // 1.67e18 single nanoseconds would be lost.
    const std::int64_t start = 1670410000000000000;
    dir.write("neon/world_timestamps.csv",
        Lines({ "section id,recording id,timestamp [ns]", "s,r," + std::to_string(start),
            "s,r," + std::to_string(start + 33'333'333), "s,r," + std::to_string(start + 66'666'666) }));
    std::vector<std::string> gaze { "section id,recording id,timestamp [ns],gaze x [px],gaze y [px],worn,"
                                    "fixation id,blink id" };
    // The midpoint lies at 16,666,666.5 ns, so the last two samples, 1 ns apart, belong to frames
    // 0 and 1.
    for (const std::int64_t t : { -5'000'000LL, 16'666'666LL, 16'666'667LL })
        gaze.push_back("s,r," + std::to_string(start + t) + ",800,600,1,,");
    // Frames 1 and 2 meet at 49,999,999.5 ns, so this falls to frame 2; in a picture of 1600 x
    // 1200 it lies at 400/1600 = 0.25 and 900/1200 = 0.75.
    gaze.push_back("s,r," + std::to_string(start + 50'000'000) + ",400,900,1,,");
    // Without a position the sample is not valid, though worn is 1.
    gaze.push_back("s,r," + std::to_string(start + 100'000'000) + ",,,1,,");
    dir.write("neon/gaze.csv", Lines(gaze));
}

// Times count from the first frame. The first and last rows lie outside the video, so they have no
// frame, yet they are kept; confidence is empty because the export has no such column.
const char* const kNeonGaze = "time_s,frame,x,y,confidence,valid\n"
                              "-0.005,,0.5,0.5,,1\n"
                              "0.016666666,0,0.5,0.5,,1\n"
                              "0.016666667,1,0.5,0.5,,1\n"
                              "0.05,2,0.25,0.75,,1\n"
                              "0.1,,,,,0\n";

TEST(GazeCommand, SamplesOnTheExportsOwnFramesWithOutsideOnesCounted)
{
    ExportFolder dir;
    writeNeon(dir);
    const ProgramRun run = RunProgram({ "gaze", q(dir.path("neon")) });
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), kNeonGaze);
    EXPECT_TRUE(run.err.contains("1 samples lie before the video's first frame and 1 after its last"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("1600 x 1200")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("the export has no info.json")) << run.err.toStdString();
}

TEST(GazeCommand, OutWritesTheFileWholeAndNothingOnAnError)
{
    ExportFolder dir;
    writeNeon(dir);
    const QString out = q(dir.path("out.csv"));
    const ProgramRun run = RunProgram({ "gaze", "--out", out, q(dir.path("neon")) });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.isEmpty());
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), kNeonGaze);

    // A spreadsheet's rounding on line 3: refused there, nothing written.
    dir.write("neon/gaze.csv",
        Lines({ "timestamp [ns],gaze x [px],gaze y [px],worn", "1670410000000000000,1,1,1",
            "1.67041E+18,1,1,1" }));
    // A new name, because out.csv already exists from the run above and could not show that
    // nothing was written.
    const QString out2 = q(dir.path("out2.csv"));
    const ProgramRun bad = RunProgram({ "gaze", "--out", out2, q(dir.path("neon")) });
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains(q(dir.path("neon/gaze.csv")) + ", line 3, column 1 (timestamp [ns])"))
        << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(out2));
    EXPECT_TRUE(bad.out.isEmpty());
}

TEST(FixationsCommand, TheExportsFixationsOnItsFrameTimes)
{
    ExportFolder dir;
    dir.write("pupil/world_timestamps.csv",
        Lines({ "# timestamps [seconds],pts", "5.0,0", "5.04,1", "5.08,2", "5.12,3" }));
    dir.write("pupil/gaze_positions.csv",
        Lines({ "gaze_timestamp,world_index,confidence,norm_pos_x,norm_pos_y", "5.01,0,0.9,0.5,0.5" }));
    dir.write("pupil/fixations.csv",
        Lines({ "id,start_timestamp,duration,start_frame_index,end_frame_index,norm_pos_x,norm_pos_y,"
                "dispersion,"
                "confidence,method",
            "1,5.03,60.0,1,2,0.5,0.25,1.0,0.9,pupil" }));
    const ProgramRun run = RunProgram({ "fixations", q(dir.path("pupil")) });
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The start is 5.03 - 5.0 = 0.03 s and the end 60 ms later, 0.09 s. Here norm_pos_y counts
    // from the bottom edge, so 0.25 becomes 1 - 0.25 = 0.75.
    EXPECT_EQ(run.out.toStdString(),
        "id,start_time_s,end_time_s,duration_ms,start_frame,end_frame,x,y,source\n"
        "1,0.03,0.09,60,1,2,0.5,0.75,export\n");
}

// The times are passed as text and go into the JSON unchanged. Each call writes the same path, so
// a second call in a test is meant to replace the recording.
void writeGlasses3(const ExportFolder& dir, const std::vector<std::string>& times)
{
    std::vector<std::string> lines;
    for (const std::string& t : times)
        lines.push_back("{\"type\":\"gaze\",\"timestamp\":" + t + ",\"data\":{\"gaze2d\":[0.5,0.25]}}");
    dir.write("g3/gazedata.gz", Lines(lines), true);
}

TEST(FixationsCommand, AnExportWithoutFixationsIsAnErrorNamingIt)
{
    ExportFolder dir;
    writeGlasses3(dir, { "0.1", "0.2" });
    const ProgramRun run = RunProgram({ "fixations", q(dir.path("g3")) });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(q(dir.path("g3")) + ": the export has no fixations of its own"))
        << run.err.toStdString();
}

// A video of 10 frames at a variable rate: 40 ms apart for the first five, then 80 ms.
QString makeVariableRateVideo(const ExportFolder& dir)
{
    const QString path = q(dir.path("vfr.mp4"));
    QProcess p;
    // The expression gives frame times in seconds, 0 to 0.16 and then 0.20 to 0.52, and dividing
    // by TB turns them into time base units. Passthrough keeps ffmpeg from adding or dropping
    // frames to even out the rate, and the timescale of 1000 stores whole milliseconds exactly.
    p.start(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:size=64x48:rate=25", "-frames:v", "10",
            "-vf", "setpts='if(lt(N,5),N*0.04,0.2+(N-5)*0.08)/TB'", "-fps_mode", "passthrough", "-c:v",
            "mpeg4", "-video_track_timescale", "1000", path });
    p.waitForFinished(60000);
    return p.exitCode() == 0 && QFile::exists(path) ? path : QString();
}

TEST(GazeCommand, FramesFromTheVideosOwnFrameTimesAtAVariableRate)
{
    ExportFolder dir;
    const QString video = makeVariableRateVideo(dir);
    ASSERT_FALSE(video.isEmpty());
    // 0.24 is midway between frames 5 (0.20) and 6 (0.28); the last frame lasts to 0.60.
    writeGlasses3(dir, { "-0.01", "0.24", "0.2401", "0.52", "0.61" });
    const ProgramRun run = RunProgram({ "gaze", "--video", video, q(dir.path("g3")) });
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // A tie goes to the earlier frame, so 0.24 is frame 5. At an even 25 frames per second it
    // would be 0.24 / 0.04 = 6, so the row shows that the file's own times are used.
    EXPECT_EQ(run.out.toStdString(),
        "time_s,frame,x,y,confidence,valid\n"
        "-0.01,,0.5,0.25,,1\n"
        "0.24,5,0.5,0.25,,1\n"
        "0.2401,6,0.5,0.25,,1\n"
        "0.52,9,0.5,0.25,,1\n"
        "0.61,,0.5,0.25,,1\n");

    // The same samples 200 ms later on the tracker's clock, brought back by the offset.
    writeGlasses3(dir, { "0.19", "0.44" });
    const ProgramRun offset
        = RunProgram({ "gaze", "--video", video, "--offset-ms", "-200", q(dir.path("g3")) });
    EXPECT_EQ(offset.status, 0) << offset.err.toStdString();
    // 0.19 - 0.2 = -0.01 and 0.44 - 0.2 = 0.24: the offset is added before the frame is looked up,
    // and time_s shows the shifted time.
    EXPECT_EQ(offset.out.toStdString(),
        "time_s,frame,x,y,confidence,valid\n-0.01,,0.5,0.25,,1\n0.24,5,0.5,0.25,,1\n");
}

TEST(GazeCommand, APlainTableByItsNamedColumns)
{
    ExportFolder dir;
    dir.write("plain.csv", Lines({ "n,time_ms,gx,gy", "1,40,320,120", "2,80,,", "3,120,160,240" }));
    const ProgramRun run = RunProgram(
        { "gaze", "--columns", "time_ms,gx,gy", "--pixels", "640,480", q(dir.path("plain.csv")) });
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // No option gives the time's unit, yet 40 in time_ms comes out as 0.04 s. Pixels are divided
    // by 640 and 480, the row without a position is kept as not valid, and the frame stays empty
    // as no video is given.
    EXPECT_EQ(run.out.toStdString(),
        "time_s,frame,x,y,confidence,valid\n0.04,,0.5,0.25,,1\n0.08,,,,,0\n0.12,,0.25,0.5,,1\n");
}

struct Usage {
    QStringList args;
    int status;
    const char* says;
};

TEST(GazeCommand, HelpAndBadCommandLines)
{
    ExportFolder dir;
    writeGlasses3(dir, { "0.1" });
    // A readable recording, so that in the rows with a wrong option the option alone is at fault.
    const QString rec = q(dir.path("g3"));
    for (const Usage& u : std::vector<Usage> {
             { { "gaze", "--help" }, 0, "" },
             { { "fixations", "--help" }, 0, "" },
             { { "gaze" }, 2, "needs one RECORDING (0 given)" },
             { { "fixations", "--detect", "fast", rec }, 2, "--detect takes ivt or idt, not \"fast\"" },
             { { "gaze", "--detect", "ivt", rec }, 2, "Unknown option 'detect'" },
             { { "gaze", "--offset-ms", "soon", rec }, 2, "--offset-ms takes milliseconds" },
             { { "gaze", "--pixels", "640", rec }, 2, "--pixels takes the picture's width and height" },
             { { "gaze", "--columns", "t,x", rec }, 2, "--columns takes three column names" },
             { { "gaze", "--video", q(dir.path("none.mp4")), rec }, 1, "cannot be opened as a video" },
             { { "gaze", q(dir.path("nothing")) }, 1, "does not exist" },
         }) {
        const ProgramRun run = RunProgram(u.args);
        SCOPED_TRACE(u.args.join(' ').toStdString());
        EXPECT_EQ(run.status, u.status) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(u.says))) << run.err.toStdString();
        if (u.status == 0) {
            EXPECT_TRUE(run.text().startsWith(QStringLiteral("Usage: riradurid ") + u.args[0]))
                << run.text().toStdString();
            // The scene picture assumed for a Pupil Cloud export, and how the tracker is told.
            EXPECT_TRUE(run.text().contains(QLatin1String("1600x1200 for Neon, 1088x1080 for Pupil")));
            EXPECT_TRUE(run.text().contains(QLatin1String("info.json names the tracker")));
        } else
            EXPECT_TRUE(run.out.isEmpty());
    }
}

} // namespace
