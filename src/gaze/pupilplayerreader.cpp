// Pupil Player's export folder. Its times are seconds on the tracker's own clock (possibly below
// zero), read exactly as whole nanoseconds (a clock's seconds can have more digits than a double
// holds) and counted from the first frame; world_timestamps.csv gives the time of every frame of the
// exported world video (row k is frame k), and the samples are put on the video's clock by the first
// of them. Positions are normalised with the origin at the bottom left, so y is turned over. An
// export of part of a recording numbers frames (world_index, start_frame_index) from the whole
// recording: export_info.csv says where its range starts, and the export's frame numbers are taken
// back to the video's by it.
#include "exporttimes.h"
#include "gazereaders.h"

#include <filesystem>

namespace rira {

namespace {

    const std::string kKind = "Pupil Player export";

    constexpr int kMillis = 6; // digits of a nanosecond in a millisecond
    // Seconds on the tracker's clock, as decimals.
    constexpr TimeColumn kFrameTime { "# timestamps [seconds]", true };
    constexpr TimeColumn kGazeTime { "gaze_timestamp", true };
    constexpr TimeColumn kFixationStart { "start_timestamp", true };

    // "Frame Index Range:" of export_info.csv: "100 - 400". 0 when the file or the row is absent.
    std::optional<GazeReadError> readFirstFrame(
        const std::string& path, std::int64_t& first, std::int64_t& last)
    {
        // With no range row these values stay: first = 0 leaves frame numbers unshifted when it is
        // subtracted, and last = -1 tells ReadPupilPlayerExport that there is no range to compare.
        first = 0;
        last = -1;
        if (!std::filesystem::exists(path))
            return std::nullopt;
        TextLines lines = TextLines::openFile(path);
        CsvTable t(lines);
        if (!t.readHeader(',') || !t.require({ "key", "value" }, "Pupil Player's export_info.csv"))
            return t.error();
        const int key = t.column("key");
        const int value = t.column("value");
        while (t.nextRow()) {
            if (Trimmed(t.field(key)) != "Frame Index Range:")
                continue;
            const std::string_view range = t.field(value);
            const std::size_t dash = range.find(" - ");
            // In "100 - 400" dash is 3, so a reads "100" and b reads from offset 6, "400". Without
            // a separator, substr(0, npos) hands a the whole text and b stays empty, so the check
            // below refuses the row.
            const WholeRead a = ReadWhole(range.substr(0, dash));
            const WholeRead b
                = dash == std::string_view::npos ? WholeRead {} : ReadWhole(range.substr(dash + 3));
            if (!a.value || !b.value || *a.value < 0 || *b.value < *a.value) {
                t.fail(value, "\"" + Shown(range) + "\" is not a frame range such as \"100 - 400\"");
                break;
            }
            first = *a.value;
            last = *b.value;
        }
        return t.error();
    }

    // gaze_positions.csv's samples, times minus `origin` (ns).
    std::optional<GazeReadError> readGaze(TextLines& lines, std::int64_t origin,
        const GazeReadOptions& options, std::vector<GazeSample>& samples)
    {
        CsvTable t(lines);
        if (!t.readHeader(',')
            || !t.require({ "gaze_timestamp", "confidence", "norm_pos_x", "norm_pos_y" },
                "Pupil Player's gaze_positions.csv"))
            return t.error();
        const int ts = t.column(kGazeTime.name);
        const int conf = t.column("confidence");
        const int nx = t.column("norm_pos_x");
        const int ny = t.column("norm_pos_y");
        std::optional<std::int64_t> previous;
        while (t.nextRow()) {
            const std::optional<std::int64_t> time = ReadTime(t, ts, kGazeTime);
            if (!time || !TimeGoesOn(t, ts, kGazeTime, *time, previous, "gaze times"))
                break;
            previous = *time;
            // The estimate divides by the length of the line read last, so it is taken at a data
            // row and not at the header, whose length says little about the rows.
            if (samples.empty())
                samples.reserve(lines.estimatedLines()); // not grown and copied row by row
            GazeSample s;
            s.time = SecondsSince(*time, origin);
            // An empty confidence keeps the row but leaves s.confidence unset, which makes the
            // sample invalid below whatever the threshold is.
            if (!t.isEmpty(conf)) {
                s.confidence = t.number(conf);
                if (!s.confidence)
                    break;
            }
            // A row lacking either coordinate is still stored with its time, but valid is not set
            // for it, so gaps stay visible in the sequence.
            if (!t.isEmpty(nx) && !t.isEmpty(ny)) {
                const std::optional<double> x = t.number(nx);
                // y is parsed only when x was, so an empty y stands for a failure of either.
                const std::optional<double> y = x ? t.number(ny) : std::nullopt;
                if (!y)
                    break;
                s.x = *x;
                s.y = 1.0 - *y;
                // The threshold itself passes: a confidence of 0.6 against a threshold of 0.6 is
                // valid.
                s.valid = s.confidence && *s.confidence >= options.confidenceThreshold;
            }
            samples.push_back(s);
        }
        return t.error();
    }

    // Turns each row into a fixation on the video's clock and in the video's frame numbers, by
    // taking off origin (ns) and firstFrame. The first bad row ends the reading, and the caller
    // then refuses the whole export.
    std::optional<GazeReadError> readFixations(const std::string& path, std::int64_t origin,
        std::int64_t firstFrame, std::vector<GazeFixation>& fixations)
    {
        TextLines lines = TextLines::openFile(path);
        CsvTable t(lines);
        if (!t.readHeader(',')
            || !t.require({ "id", "start_timestamp", "duration", "start_frame_index", "end_frame_index",
                              "norm_pos_x", "norm_pos_y" },
                "Pupil Player's fixations.csv"))
            return t.error();
        const int id = t.column("id");
        const int start = t.column(kFixationStart.name);
        const int duration = t.column("duration");
        const int sf = t.column("start_frame_index");
        const int ef = t.column("end_frame_index");
        const int nx = t.column("norm_pos_x");
        const int ny = t.column("norm_pos_y");
        std::int64_t previousStart = 0;
        while (t.nextRow()) {
            GazeFixation f;
            // Each field is read only if the one before it was, so the single test of y covers all
            // seven, and the first failure in this order is the one reported.
            const std::optional<std::int64_t> i = t.whole(id);
            const std::optional<std::int64_t> s = i ? ReadTime(t, start, kFixationStart) : std::nullopt;
            const std::optional<std::int64_t> d = s ? t.nanos(duration, kMillis) : std::nullopt;
            const std::optional<std::int64_t> a = d ? t.whole(sf) : std::nullopt;
            const std::optional<std::int64_t> b = a ? t.whole(ef) : std::nullopt;
            const std::optional<double> x = b ? t.number(nx) : std::nullopt;
            const std::optional<double> y = x ? t.number(ny) : std::nullopt;
            if (!y)
                break;
            if (*d < 0) {
                t.fail(duration, "a fixation cannot last less than nothing");
                break;
            }
            // With firstFrame <= a <= b, both subtractions below give frame numbers of 0 or more.
            // A fixation within a single frame (a equal to b) passes.
            if (*a < firstFrame || *b < *a) {
                t.fail(sf,
                    "frames " + std::to_string(*a) + " to " + std::to_string(*b)
                        + " are not within the export's frames, which start at "
                        + std::to_string(firstFrame));
                break;
            }
            std::int64_t end = 0;
            // Signed overflow is undefined in C++, so the sum is checked as it is made: start and
            // duration both come from the file and may lie near the limit of 64 bits.
            if (__builtin_add_overflow(*s, *d, &end)) {
                t.fail(duration, "the fixation ends beyond any time a recording has");
                break;
            }
            // Equal starts are accepted. previousStart means nothing until a fixation is stored,
            // hence the test for an empty list.
            if (!fixations.empty() && *s < previousStart) {
                t.fail(start,
                    "the fixations go back in time: this one starts before the one on the line before");
                break;
            }
            previousStart = *s;
            f.id = *i;
            f.start = SecondsSince(*s, origin);
            f.end = SecondsSince(end, origin);
            f.x = *x;
            f.y = 1.0 - *y;
            // With a range starting at 100, frames 130 to 142 become rows 30 to 42 of
            // world_timestamps.csv.
            f.startFrame = *a - firstFrame;
            f.endFrame = *b - firstFrame;
            fixations.push_back(f);
        }
        return t.error();
    }

} // namespace

// The order of steps matters: world_timestamps.csv yields the origin and export_info.csv the first
// frame number, and the gaze and fixation readers need these to place their rows. Missing world
// times refuse the export, whereas export_info.csv, fixations.csv and world.mp4 may be absent.
GazeReadResult ReadPupilPlayerExport(const std::string& folder, const GazeReadOptions& options)
{
    GazeRecording r;
    r.kind = kKind;
    r.path = folder;
    r.timeBase = GazeTimeBase::SceneVideo;
    const std::string world = InFolder(folder, "world_timestamps.csv");
    if (!std::filesystem::exists(world))
        return Refused(folder,
            "is a Pupil Player export without world_timestamps.csv: its gaze times cannot be tied to the "
            "video's frames");
    FrameTimes frames = ReadFrameTimes(world, kFrameTime, "Pupil Player's world_timestamps.csv");
    if (frames.error)
        return Refused(*frames.error);
    const std::int64_t origin = frames.origin;
    r.frameTimes = std::move(frames.seconds);

    std::int64_t last = -1;
    if (auto e = readFirstFrame(InFolder(folder, "export_info.csv"), r.firstFrameNumber, last))
        return Refused(*e);
    // Both ends count, so "100 - 400" should come with 400 - 100 + 1 = 301 frame times. A
    // difference is only noted and the reading goes on.
    if (last >= 0 && last - r.firstFrameNumber + 1 != static_cast<std::int64_t>(r.frameTimes.size()))
        r.notes.push_back("export_info.csv gives frames " + std::to_string(r.firstFrameNumber) + " - "
            + std::to_string(last) + " (" + std::to_string(last - r.firstFrameNumber + 1)
            + " frames) but world_timestamps.csv has " + std::to_string(r.frameTimes.size())
            + " frame times");

    TextLines gaze = TextLines::openFile(InFolder(folder, "gaze_positions.csv"));
    if (auto e = readGaze(gaze, origin, options, r.samples))
        return Refused(*e);

    const std::string fixations = InFolder(folder, "fixations.csv");
    if (std::filesystem::exists(fixations)) {
        // Set by the file's presence, so an export whose fixations.csv has a header but no rows
        // still counts as having fixations of its own, namely none.
        r.hasExportFixations = true;
        if (auto e = readFixations(fixations, origin, r.firstFrameNumber, r.fixations))
            return Refused(*e);
    }
    const std::string video = InFolder(folder, "world.mp4");
    if (std::filesystem::exists(video))
        r.sceneVideo = video;
    return { std::move(r), std::nullopt };
}

// Reads gaze rows alone, with no folder around them: origin 0 leaves the times on the tracker's
// own clock, and no frame times, fixations or video are filled in.
GazeReadResult ReadPupilGazeLines(TextLines& lines, const GazeReadOptions& options)
{
    GazeRecording r;
    r.kind = kKind;
    r.path = lines.name();
    if (auto e = readGaze(lines, 0, options, r.samples))
        return Refused(*e);
    return { std::move(r), std::nullopt };
}

} // namespace rira
