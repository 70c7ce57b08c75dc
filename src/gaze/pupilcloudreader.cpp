// Pupil Cloud's "Timeseries" export of a Neon or Invisible recording. Times are UTC nanoseconds,
// read as whole numbers (a double holds only about a quarter of a microsecond at today's dates), and
// counted from the first frame of world_timestamps.csv (row k is frame k of the section's video).
// Positions are scene pixels from the top left. Other Cloud exports use the same file names with
// other columns, so each file is checked by its columns.
#include "csvtable.h"
#include "gazereaders.h"

#include <filesystem>

namespace rira {

namespace {

    const std::string kKind = "Pupil Cloud Timeseries export";
    // Neon's scene camera; Invisible's is 1088 x 1080, told by --pixels or by the video.
    constexpr GazePictureSize kNeonScene { 1600, 1200 };
    constexpr double kNanos = 1e9;

    std::string inFolder(const std::string& folder, const char* name)
    {
        return (std::filesystem::path(folder) / name).string();
    }

    std::optional<GazeReadError> readFrameTimes(const std::string& path, std::vector<std::int64_t>& times)
    {
        TextLines lines = TextLines::openFile(path);
        CsvTable t(lines);
        if (!t.readHeader(',')
            || !t.require({ "timestamp [ns]" }, "a Timeseries export's world_timestamps.csv"))
            return t.error();
        const int c = t.column("timestamp [ns]");
        while (t.nextRow()) {
            const std::optional<std::int64_t> v = t.whole(c);
            if (!v)
                break;
            if (!times.empty() && *v <= times.back()) {
                t.fail(c,
                    "frame times must go forward, and " + std::to_string(*v) + " does not follow "
                        + std::to_string(times.back()) + " on the line before");
                break;
            }
            times.push_back(*v);
        }
        if (t.error())
            return t.error();
        if (times.empty())
            return GazeReadError { path, 0, 0, {}, "holds no frame time" };
        return std::nullopt;
    }

    // A time in ns as seconds after `origin`, exact to the nanosecond for centuries of difference.
    double since(std::int64_t ns, std::int64_t origin)
    {
        std::int64_t difference = 0;
        if (__builtin_sub_overflow(ns, origin, &difference)) // times centuries apart: damage
            return (static_cast<double>(ns) - static_cast<double>(origin)) / kNanos;
        return static_cast<double>(difference) / kNanos;
    }

    // gaze.csv's samples. origin: the first frame's time; none: the first sample's.
    std::optional<GazeReadError> readGaze(TextLines& lines, std::optional<std::int64_t> origin,
        const GazePictureSize& picture, std::vector<GazeSample>& samples)
    {
        CsvTable t(lines);
        if (!t.readHeader(',')
            || !t.require(
                { "timestamp [ns]", "gaze x [px]", "gaze y [px]", "worn" }, "a Timeseries export's gaze.csv"))
            return t.error();
        const int ts = t.column("timestamp [ns]");
        const int gx = t.column("gaze x [px]");
        const int gy = t.column("gaze y [px]");
        const int worn = t.column("worn");
        std::int64_t previous = 0;
        while (t.nextRow()) {
            const std::optional<std::int64_t> time = t.whole(ts);
            if (!time)
                break;
            if (!origin)
                origin = *time;
            if (!samples.empty() && *time < previous) {
                t.fail(ts,
                    "the gaze times go back: " + std::to_string(*time) + " comes after "
                        + std::to_string(previous) + " on the line before");
                break;
            }
            previous = *time;
            GazeSample s;
            s.time = since(*time, *origin);
            const std::string_view w = Trimmed(t.field(worn));
            const bool worn0 = w == "0" || w == "0.0" || w == "False" || w == "false";
            if (!t.isEmpty(gx) && !t.isEmpty(gy)) {
                const std::optional<double> x = t.number(gx);
                const std::optional<double> y = x ? t.number(gy) : std::nullopt;
                if (!y)
                    break;
                s.x = *x / picture.width;
                s.y = *y / picture.height;
                s.valid = !worn0;
            }
            samples.push_back(s);
        }
        return t.error();
    }

    std::optional<GazeReadError> readFixations(const std::string& path, std::int64_t origin,
        const GazePictureSize& picture, std::vector<GazeFixation>& fixations)
    {
        TextLines lines = TextLines::openFile(path);
        CsvTable t(lines);
        if (!t.readHeader(',')
            || !t.require({ "fixation id", "start timestamp [ns]", "end timestamp [ns]", "fixation x [px]",
                              "fixation y [px]" },
                "a Timeseries export's fixations.csv"))
            return t.error();
        const int id = t.column("fixation id");
        const int start = t.column("start timestamp [ns]");
        const int end = t.column("end timestamp [ns]");
        const int fx = t.column("fixation x [px]");
        const int fy = t.column("fixation y [px]");
        while (t.nextRow()) {
            const std::optional<std::int64_t> i = t.whole(id);
            const std::optional<std::int64_t> s = i ? t.whole(start) : std::nullopt;
            const std::optional<std::int64_t> e = s ? t.whole(end) : std::nullopt;
            const std::optional<double> x = e ? t.number(fx) : std::nullopt;
            const std::optional<double> y = x ? t.number(fy) : std::nullopt;
            if (!y)
                break;
            if (*e < *s) {
                t.fail(end, "the fixation ends before it starts");
                break;
            }
            GazeFixation f;
            f.id = *i;
            f.start = since(*s, origin);
            f.end = since(*e, origin);
            if (!fixations.empty() && f.start < fixations.back().start) {
                t.fail(start,
                    "the fixations go back in time: this one starts before the one on the line before");
                break;
            }
            f.x = *x / picture.width;
            f.y = *y / picture.height;
            fixations.push_back(f);
        }
        return t.error();
    }

} // namespace

GazeReadResult ReadPupilCloudExport(const std::string& folder, const GazeReadOptions& options)
{
    GazeRecording r;
    r.kind = kKind;
    r.path = folder;
    r.timeBase = GazeTimeBase::SceneVideo;
    const std::string world = inFolder(folder, "world_timestamps.csv");
    if (!std::filesystem::exists(world))
        return Refused(folder,
            "holds gaze.csv but no world_timestamps.csv: its gaze times cannot be tied to the video's "
            "frames");
    std::vector<std::int64_t> frames;
    if (auto e = readFrameTimes(world, frames))
        return Refused(*e);
    const std::int64_t origin = frames.front();
    r.frameTimes.reserve(frames.size());
    for (const std::int64_t t : frames)
        r.frameTimes.push_back(since(t, origin));
    frames = {};

    const GazePictureSize picture = *PictureSizeFor(options, std::nullopt, kNeonScene, kKind, r.notes);
    TextLines gaze = TextLines::openFile(inFolder(folder, "gaze.csv"));
    if (auto e = readGaze(gaze, origin, picture, r.samples))
        return Refused(*e);
    const std::string fixations = inFolder(folder, "fixations.csv");
    if (std::filesystem::exists(fixations)) {
        r.hasExportFixations = true;
        if (auto e = readFixations(fixations, origin, picture, r.fixations))
            return Refused(*e);
    }
    return { std::move(r), std::nullopt };
}

GazeReadResult ReadNeonGazeLines(TextLines& lines, const GazeReadOptions& options)
{
    GazeRecording r;
    r.kind = kKind;
    r.path = lines.name();
    const GazePictureSize picture = *PictureSizeFor(options, std::nullopt, kNeonScene, kKind, r.notes);
    if (auto e = readGaze(lines, std::nullopt, picture, r.samples))
        return Refused(*e);
    return { std::move(r), std::nullopt };
}

} // namespace rira
