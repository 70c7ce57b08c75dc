// The single-table kinds: a Tobii Pro Lab data export and a plain gaze table. Both count time from
// a moment of their own, not from the video's first frame, so the video is tied to them by an offset.
// Times are read exactly as whole nanoseconds in the unit the file gives, never through a binary
// fraction.
//
// Pro Lab: `Recording timestamp` in microseconds unless its name gives a unit in brackets; only rows
// whose `Sensor` is "Eye Tracker" are samples (the others are events); gaze in pixels of the
// recording's media; a fixation is a run of rows of type "Fixation" with one `Eye movement type
// index`, lasting its `Gaze event duration` (ms) from its first row. Tab-separated numbers may have a
// decimal comma, as the export writes them under a comma locale.
#include "csvtable.h"
#include "gazereaders.h"

namespace rira {

namespace {

    // A column named `base`, or `base` with a unit in brackets after it ("Gaze point X [MCS px]").
    int named(const CsvTable& t, std::string_view base)
    {
        for (std::size_t i = 0; i < t.names().size(); ++i) {
            const std::string_view n = t.names()[i];
            if (n == base || (n.starts_with(base) && n.substr(base.size()).starts_with(" [")))
                return static_cast<int>(i);
        }
        return -1;
    }

    constexpr int kSeconds = 9; // digits of a nanosecond in each unit
    constexpr int kMillis = 6;
    constexpr int kMicros = 3;

    // The digits of a nanosecond in a unit of a time column (see ReadNanos), from the unit in
    // brackets at the end of its name; -1 for a unit that is no time.
    int unitDigits(std::string_view name, int otherwise)
    {
        const std::size_t open = name.rfind('[');
        if (open == std::string_view::npos || !name.ends_with("]"))
            return otherwise;
        const std::string_view unit = name.substr(open + 1, name.size() - open - 2);
        if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") // µ as micro sign or Greek mu
            return kMicros;
        if (unit == "ms")
            return kMillis;
        if (unit == "s")
            return kSeconds;
        if (unit == "ns")
            return 0;
        return -1;
    }

    std::optional<double> sizeOf(CsvTable& t, int column, bool decimalComma)
    {
        if (column < 0 || t.isEmpty(column))
            return std::nullopt;
        const std::optional<double> v = t.number(column, decimalComma);
        if (v && *v <= 0) {
            t.fail(column, "a picture size must be more than 0");
            return std::nullopt;
        }
        return v;
    }

} // namespace

GazeReadResult ReadTobiiProLab(TextLines& lines, const GazeReadOptions& options)
{
    GazeRecording r;
    r.kind = "Tobii Pro Lab data export";
    r.path = lines.name();
    r.timeBase = GazeTimeBase::RecordingClock;
    CsvTable t(lines);
    if (!t.readHeader())
        return Refused(*t.error());
    const int time = named(t, "Recording timestamp");
    const int sensor = t.column("Sensor");
    const int gx = named(t, "Gaze point X");
    const int gy = named(t, "Gaze point Y");
    if (time < 0 || sensor < 0 || gx < 0 || gy < 0) {
        t.require({ "Recording timestamp", "Sensor", "Gaze point X", "Gaze point Y" },
            "a Tobii Pro Lab data export");
        return Refused(*t.error());
    }
    const int unit = unitDigits(t.names()[static_cast<std::size_t>(time)], kMicros);
    if (unit < 0) {
        t.fail(time, "the time's unit is none of s, ms, us, ns");
        return Refused(*t.error());
    }
    const bool comma = t.separator() == '\t';
    const int width = named(t, "Recording media width");
    const int height = named(t, "Recording media height");
    const int type = t.column("Eye movement type");
    const int index = t.column("Eye movement type index");
    const int duration = named(t, "Gaze event duration");
    const int fx = named(t, "Fixation point X");
    const int fy = named(t, "Fixation point Y");
    std::optional<GazePictureSize> picture = options.pixels;
    bool inFixation = false;
    std::int64_t previous = 0;
    while (t.nextRow()) {
        if (Trimmed(t.field(sensor)) != "Eye Tracker")
            continue; // an event
        const std::optional<std::int64_t> ns = t.nanos(time, unit, comma);
        if (!ns)
            break;
        if (!r.samples.empty() && *ns < previous) {
            t.fail(time,
                "the times go back: " + NanosText(*ns) + " s comes after " + NanosText(previous)
                    + " s of the eye tracker's row before");
            break;
        }
        previous = *ns;
        const double seconds = SecondsSince(*ns);
        if (!picture) {
            const std::optional<double> w = sizeOf(t, width, comma);
            const std::optional<double> h = w ? sizeOf(t, height, comma) : std::nullopt;
            if (t.error())
                break;
            if (h)
                picture = GazePictureSize { static_cast<int>(*w), static_cast<int>(*h) };
            else if (options.videoSize)
                picture = options.videoSize;
        }
        const std::string_view movement = type >= 0 ? Trimmed(t.field(type)) : std::string_view {};
        GazeSample s;
        s.time = seconds;
        if (!t.isEmpty(gx) && !t.isEmpty(gy) && movement != "EyesNotFound") {
            if (!picture) {
                t.fail(gx,
                    "gaze in pixels, but neither the export (Recording media width/height) nor the command "
                    "(--pixels W,H, or --video) gives the picture's size");
                break;
            }
            const std::optional<double> x = t.number(gx, comma);
            const std::optional<double> y = x ? t.number(gy, comma) : std::nullopt;
            if (!y)
                break;
            s.x = *x / picture->width;
            s.y = *y / picture->height;
            s.valid = true;
        }
        r.samples.push_back(s);

        if (movement != "Fixation" || index < 0 || duration < 0 || fx < 0 || fy < 0) {
            inFixation = false;
            continue;
        }
        const std::optional<std::int64_t> id = t.whole(index);
        if (!id)
            break;
        if (inFixation && r.fixations.back().id == *id)
            continue;
        const std::optional<std::int64_t> lasting = t.nanos(duration, kMillis, comma);
        const std::optional<double> x = lasting ? t.number(fx, comma) : std::nullopt;
        const std::optional<double> y = x ? t.number(fy, comma) : std::nullopt;
        if (!y)
            break;
        if (!picture) {
            t.fail(fx, "a fixation in pixels, but no picture size is known (give --pixels W,H or --video)");
            break;
        }
        GazeFixation f;
        f.id = *id;
        f.start = seconds;
        std::int64_t end = 0;
        if (__builtin_add_overflow(*ns, *lasting, &end)) {
            t.fail(duration, "the fixation ends beyond any time a recording has");
            break;
        }
        f.end = SecondsSince(end);
        f.x = *x / picture->width;
        f.y = *y / picture->height;
        r.fixations.push_back(f);
        inFixation = true;
    }
    if (t.error())
        return Refused(*t.error());
    r.hasExportFixations = type >= 0 && index >= 0 && duration >= 0 && fx >= 0 && fy >= 0;
    return { std::move(r), std::nullopt };
}

GazeReadResult ReadGazeTable(TextLines& lines, const GazeReadOptions& options)
{
    const GazeTableColumns& columns = *options.table;
    GazeRecording r;
    r.kind = "gaze table";
    r.path = lines.name();
    r.timeBase = GazeTimeBase::RecordingClock;
    CsvTable t(lines);
    if (!t.readHeader())
        return Refused(*t.error());
    if (!t.require({ columns.time, columns.x, columns.y }, "a table with the columns named by --columns"))
        return Refused(*t.error());
    const int time = t.column(columns.time);
    const int cx = t.column(columns.x);
    const int cy = t.column(columns.y);
    const std::string_view name = columns.time;
    const bool millis
        = name.ends_with("[ms]") || name.ends_with("(ms)") || name.ends_with("_ms") || name.ends_with(" ms");
    const int unit = millis ? kMillis : kSeconds;
    std::int64_t previous = 0;
    while (t.nextRow()) {
        const std::optional<std::int64_t> ns = t.nanos(time, unit);
        if (!ns)
            break;
        if (!r.samples.empty() && *ns < previous) {
            t.fail(time,
                "the times go back: " + NanosText(*ns) + " s comes after " + NanosText(previous)
                    + " s on the line before");
            break;
        }
        previous = *ns;
        GazeSample s;
        s.time = SecondsSince(*ns);
        if (!t.isEmpty(cx) && !t.isEmpty(cy)) {
            const std::optional<double> x = t.number(cx);
            const std::optional<double> y = x ? t.number(cy) : std::nullopt;
            if (!y)
                break;
            s.x = options.pixels ? *x / options.pixels->width : *x;
            s.y = options.pixels ? *y / options.pixels->height : *y;
            s.valid = true;
        }
        r.samples.push_back(s);
    }
    if (t.error())
        return Refused(*t.error());
    return { std::move(r), std::nullopt };
}

} // namespace rira
