// Pupil Cloud's "Timeseries" export of a Neon or Invisible recording. Times are UTC nanoseconds,
// read as whole numbers (a double holds only about a quarter of a microsecond at today's dates), and
// counted from the first frame of world_timestamps.csv (row k is frame k of the section's video).
// Positions are scene pixels from the top left. Other Cloud exports use the same file names with
// other columns, so each file is checked by its columns.
//
// The export does not state the scene picture's size (its scene_camera.json holds the camera's
// intrinsics, not the picture's size), but its info.json says which tracker made the recording:
// Neon's names the module (module_serial_number), Invisible's the glasses (glasses_serial_number),
// as Pupil Labs' "Recording Format" pages of each tracker's documentation list them
// (docs.pupil-labs.com/neon/data-collection/data-format, .../invisible/data-collection/data-format).
// The picture is then that tracker's scene camera's, as its "Data Streams" page states it: Neon
// 1600 x 1200 (docs.pupil-labs.com/neon/data-collection/data-streams), Invisible 1088 x 1080
// (docs.pupil-labs.com/invisible/explainers/data-streams). Without info.json Neon's is assumed, and
// a note says so.
#include "exporttimes.h"
#include "gazereaders.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <filesystem>

namespace rira {

namespace {

    const std::string kKind = "Pupil Cloud Timeseries export";
    constexpr GazePictureSize kNeonScene { 1600, 1200 };
    constexpr GazePictureSize kInvisibleScene { 1088, 1080 };
    // info.json is a few hundred bytes; a larger one is no recording's.
    constexpr qint64 kMaxInfoBytes = 1 << 20;

    // The tracker of a recording as its export says it, with its scene picture's size.
    struct SceneCamera {
        std::string kind; // the recording's kind, naming the tracker where it is known
        GazePictureSize size;
        std::string why; // ends the note when the size is assumed: "the usual one of a ..."
    };

    SceneCamera unknownTracker(const std::string& why)
    {
        return { kKind, kNeonScene,
            "Neon scene camera: " + why + " (a Pupil Invisible recording's is 1088 x 1080)" };
    }

    SceneCamera sceneCameraOf(const std::string& folder, std::vector<std::string>& notes)
    {
        const std::string path = (std::filesystem::path(folder) / "info.json").string();
        QFile file(QFile::decodeName(path.c_str()));
        if (!file.exists())
            return unknownTracker("the export has no info.json to say which tracker made it");
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxInfoBytes) {
            notes.push_back(
                path + " cannot be read as a recording's info.json: the tracker is not known from it");
            return unknownTracker("its info.json could not be read");
        }
        QJsonParseError error {};
        const QJsonDocument info = QJsonDocument::fromJson(file.readAll(), &error);
        if (!info.isObject()) {
            notes.push_back(path + ", character " + std::to_string(error.offset + 1) + ": "
                + (error.error != QJsonParseError::NoError ? error.errorString().toStdString()
                                                           : std::string("not a JSON object"))
                + "; the tracker is not known from it");
            return unknownTracker("its info.json could not be read");
        }
        const QJsonObject o = info.object();
        const bool neon = o.contains(QLatin1String("module_serial_number"));
        const bool invisible = o.contains(QLatin1String("glasses_serial_number"));
        if (neon && !invisible)
            return { kKind + " of a Neon recording", kNeonScene,
                "Neon scene camera (info.json names a Neon module; the export does not state the picture's "
                "size)" };
        if (invisible && !neon)
            return { kKind + " of a Pupil Invisible recording", kInvisibleScene,
                "Pupil Invisible scene camera (info.json names Pupil Invisible glasses; the export does not "
                "state "
                "the picture's size)" };
        return unknownTracker("its info.json names neither a Neon module nor Pupil Invisible glasses");
    }

    // Times are UTC nanoseconds, whole.
    constexpr TimeColumn kFrameTime { "timestamp [ns]", false };
    constexpr TimeColumn kGazeTime { "timestamp [ns]", false };

    // gaze.csv's samples. origin: the first frame's time; none: the first sample's.
    std::optional<GazeReadError> readGaze(TextLines& lines, std::optional<std::int64_t> origin,
        const GazePictureSize& picture, std::vector<GazeSample>& samples)
    {
        CsvTable t(lines);
        if (!t.readHeader(',')
            || !t.require(
                { "timestamp [ns]", "gaze x [px]", "gaze y [px]", "worn" }, "a Timeseries export's gaze.csv"))
            return t.error();
        const int ts = t.column(kGazeTime.name);
        const int gx = t.column("gaze x [px]");
        const int gy = t.column("gaze y [px]");
        const int worn = t.column("worn");
        std::optional<std::int64_t> previous;
        while (t.nextRow()) {
            const std::optional<std::int64_t> time = ReadTime(t, ts, kGazeTime);
            if (!time || !TimeGoesOn(t, ts, kGazeTime, *time, previous, "gaze times"))
                break;
            if (!origin)
                origin = *time;
            previous = *time;
            if (samples.empty())
                samples.reserve(lines.estimatedLines()); // not grown and copied row by row
            GazeSample s;
            s.time = SecondsSince(*time, *origin);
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
            f.start = SecondsSince(*s, origin);
            f.end = SecondsSince(*e, origin);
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
    const SceneCamera camera = sceneCameraOf(folder, r.notes);
    r.kind = camera.kind;
    r.path = folder;
    r.timeBase = GazeTimeBase::SceneVideo;
    const std::string world = InFolder(folder, "world_timestamps.csv");
    if (!std::filesystem::exists(world))
        return Refused(folder,
            "holds gaze.csv but no world_timestamps.csv: its gaze times cannot be tied to the video's "
            "frames");
    FrameTimes frames = ReadFrameTimes(world, kFrameTime, "a Timeseries export's world_timestamps.csv");
    if (frames.error)
        return Refused(*frames.error);
    const std::int64_t origin = frames.origin;
    r.frameTimes = std::move(frames.seconds);

    const GazePictureSize picture = *PictureSizeFor(options, std::nullopt, camera.size, camera.why, r.notes);
    TextLines gaze = TextLines::openFile(InFolder(folder, "gaze.csv"));
    if (auto e = readGaze(gaze, origin, picture, r.samples))
        return Refused(*e);
    const std::string fixations = InFolder(folder, "fixations.csv");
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
    const SceneCamera camera = unknownTracker("gaze.csv alone does not say which tracker made it");
    const GazePictureSize picture = *PictureSizeFor(options, std::nullopt, camera.size, camera.why, r.notes);
    if (auto e = readGaze(lines, std::nullopt, picture, r.samples))
        return Refused(*e);
    return { std::move(r), std::nullopt };
}

} // namespace rira
