// Tobii Pro Glasses 2 and 3 recordings: JSON lines, gzip-compressed.
//
// Glasses 2 writes one live data file per segment (a recording paused and resumed has several, each
// with its own scene video). Every packet has `ts`, microseconds on the head unit's clock; gaze
// packets have `gp` (normalised, origin top left), `l` and `s` (non-zero: invalid); `vts` packets tie the
// unit's clock to the scene video: scene time = ts - ts(vts packet) + vts, by the latest vts packet
// at or before the sample, or the first one for samples logged before any (those lie before the
// video's start). Packets of different kinds are not in time order in the file, so all vts packets
// are gathered before any sample is placed; the packets of one kind are, and are checked to be.
//
// Glasses 3 writes gazedata.gz: {"type":"gaze","timestamp":s,"data":{"gaze2d":[x,y],...}} with
// seconds from the start of scenevideo.mp4; an empty `data` is a gap.
#include "gazereaders.h"
#include "gazetext.h"
#include "jsonline.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace rira {

namespace {

    constexpr double kMicros = 1e6;
    // The unit counts whole microseconds; a count beyond 2^53 (285 years) is no time it wrote, and
    // beyond it a double no longer holds every whole number.
    constexpr double kMaxMicros = 9007199254740992.0;

    GazeReadError at(const TextLines& lines, std::string reason)
    {
        return GazeReadError { lines.name(), lines.lineNumber(), 0, {}, std::move(reason) };
    }

    std::int32_t segmentNumber(const fs::path& folder)
    {
        const WholeRead n = ReadWhole(folder.filename().string());
        return n.value && *n.value > 0 && *n.value < 1'000'000 ? static_cast<std::int32_t>(*n.value) : 1;
    }

} // namespace

namespace {

    // A packet's time field as whole microseconds; none, with the error set, when it is not one.
    std::optional<std::int64_t> microsOf(double value, const char* key, const TextLines& lines,
        std::optional<GazeReadError>& error)
    {
        if (std::fabs(value) > kMaxMicros) {
            error = at(lines,
                std::string("\"") + key + "\" is " + std::to_string(value)
                    + ", beyond any time in microseconds a recording has");
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value);
    }

} // namespace

GazeReadResult ReadGlasses2LiveData(TextLines& lines, std::int32_t segment)
{
    struct Sync {
        std::int64_t ts;
        std::int64_t vts;
    };
    std::vector<Sync> syncs;
    std::vector<std::int64_t> stamps; // each sample's ts
    GazeRecording r;
    r.kind = "Tobii Pro Glasses 2 recording";
    r.path = lines.name();
    std::optional<GazeReadError> error;
    while (!error && lines.next()) {
        if (Trimmed(lines.line()).empty())
            continue;
        const std::optional<QJsonObject> packet = JsonLineObject(lines, error);
        if (!packet)
            break;
        const std::optional<double> ts = JsonNumber(*packet, "ts", lines, error);
        if (!ts) {
            if (!error)
                error = at(lines, "a packet without \"ts\", its time");
            break;
        }
        const std::optional<std::int64_t> tsMicros = microsOf(*ts, "ts", lines, error);
        if (!tsMicros)
            break;
        const std::int64_t micros = *tsMicros;
        if (packet->contains(QLatin1String("vts"))) {
            const std::optional<double> vts = JsonNumber(*packet, "vts", lines, error);
            if (!vts)
                break;
            const std::optional<std::int64_t> vtsMicros = microsOf(*vts, "vts", lines, error);
            if (!vtsMicros)
                break;
            if (!syncs.empty() && micros < syncs.back().ts) {
                error = at(lines,
                    "the vts packets go back in time: ts " + std::to_string(micros) + " comes after "
                        + std::to_string(syncs.back().ts));
                break;
            }
            syncs.push_back({ micros, *vtsMicros });
            continue;
        }
        // Gaze packets have `gp`, or only `l` (the latency) when invalid; other kinds (pupils,
        // gyroscope, ...) have neither.
        if (!packet->contains(QLatin1String("gp")) && !packet->contains(QLatin1String("l")))
            continue;
        if (!stamps.empty() && micros < stamps.back()) {
            error = at(lines,
                "the gaze packets go back in time: ts " + std::to_string(micros) + " comes after "
                    + std::to_string(stamps.back()) + " of an earlier gaze packet");
            break;
        }
        const std::optional<double> status = JsonNumber(*packet, "s", lines, error);
        if (error)
            break;
        GazeSample s;
        s.segment = segment;
        if (!status || *status == 0) {
            const auto point = JsonPoint(*packet, "gp", lines, error);
            if (!point)
                break;
            s.x = point->first;
            s.y = point->second;
            s.valid = true;
        }
        stamps.push_back(micros);
        r.samples.push_back(s);
    }
    if (!error)
        error = lines.error();
    if (error)
        return Refused(*error);
    if (syncs.empty() && !r.samples.empty())
        return Refused(lines.name(),
            "has gaze but no vts packet, which ties the unit's clock to the scene video: the gaze cannot be "
            "placed on the video");
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        // The latest packet at or before the sample; the first for samples before every packet.
        auto it = std::upper_bound(
            syncs.begin(), syncs.end(), stamps[i], [](std::int64_t t, const Sync& s) { return t < s.ts; });
        const Sync& sync = it == syncs.begin() ? syncs.front() : *(it - 1);
        r.samples[i].time = static_cast<double>(stamps[i] - sync.ts + sync.vts) / kMicros;
    }
    return { std::move(r), std::nullopt };
}

GazeReadResult ReadGlasses2Recording(const std::string& folder, const GazeReadOptions&)
{
    std::vector<fs::path> segments;
    std::error_code ec;
    if (fs::exists(fs::path(folder) / "livedata.json.gz")) {
        segments.push_back(fs::path(folder));
    } else {
        for (const auto& entry : fs::directory_iterator(fs::path(folder) / "segments", ec)) {
            if (entry.is_directory() && fs::exists(entry.path() / "livedata.json.gz"))
                segments.push_back(entry.path());
        }
        std::sort(segments.begin(), segments.end(),
            [](const fs::path& a, const fs::path& b) { return segmentNumber(a) < segmentNumber(b); });
    }
    if (segments.empty())
        return Refused(folder, "is a Tobii Pro Glasses 2 recording without segments/N/livedata.json.gz");
    GazeRecording r;
    r.kind = "Tobii Pro Glasses 2 recording";
    r.path = folder;
    r.timeBase = GazeTimeBase::SceneVideo;
    r.segmentCount = static_cast<std::int32_t>(segments.size());
    for (const fs::path& segment : segments) {
        TextLines lines = TextLines::openFile((segment / "livedata.json.gz").string(), true);
        GazeReadResult one = ReadGlasses2LiveData(lines, segmentNumber(segment));
        if (one.error)
            return one;
        r.samples.insert(r.samples.end(), one.recording->samples.begin(), one.recording->samples.end());
    }
    if (segments.size() == 1 && fs::exists(segments.front() / "fullstream.mp4"))
        r.sceneVideo = (segments.front() / "fullstream.mp4").string();
    return { std::move(r), std::nullopt };
}

GazeReadResult ReadGlasses3GazeData(TextLines& lines)
{
    GazeRecording r;
    r.kind = "Tobii Pro Glasses 3 recording";
    r.path = lines.name();
    r.timeBase = GazeTimeBase::SceneVideo;
    std::optional<GazeReadError> error;
    while (!error && lines.next()) {
        if (Trimmed(lines.line()).empty())
            continue;
        const std::optional<QJsonObject> packet = JsonLineObject(lines, error);
        if (!packet)
            break;
        if (packet->value(QLatin1String("type")).toString() != QLatin1String("gaze"))
            continue;
        const std::optional<double> time = JsonNumber(*packet, "timestamp", lines, error);
        if (!time) {
            if (!error)
                error = at(lines, "a gaze line without \"timestamp\"");
            break;
        }
        if (!r.samples.empty() && *time < r.samples.back().time) {
            error = at(lines,
                "the gaze times go back: " + SecondsText(*time) + " comes after "
                    + SecondsText(r.samples.back().time));
            break;
        }
        GazeSample s;
        s.time = *time;
        const QJsonObject data = packet->value(QLatin1String("data")).toObject();
        if (data.contains(QLatin1String("gaze2d"))) {
            const auto point = JsonPoint(data, "gaze2d", lines, error);
            if (!point)
                break;
            s.x = point->first;
            s.y = point->second;
            s.valid = true;
        }
        r.samples.push_back(s);
    }
    if (!error)
        error = lines.error();
    if (error)
        return Refused(*error);
    return { std::move(r), std::nullopt };
}

GazeReadResult ReadGlasses3Recording(const std::string& folder, const GazeReadOptions&)
{
    TextLines lines = TextLines::openFile((fs::path(folder) / "gazedata.gz").string(), true);
    GazeReadResult r = ReadGlasses3GazeData(lines);
    if (r.recording) {
        r.recording->path = folder;
        if (fs::exists(fs::path(folder) / "scenevideo.mp4"))
            r.recording->sceneVideo = (fs::path(folder) / "scenevideo.mp4").string();
    }
    return r;
}

} // namespace rira
