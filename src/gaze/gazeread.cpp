/*
 * Finds out which kind of eye-tracking export it is given and hands it to the matching reader. A
 * folder is told by the marker files in it, a file by its first line, and bytes in memory by the
 * kind the caller states; columns named in the options make a file a plain gaze table without
 * further looking. Each way ends in a GazeReadResult, holding a refusal built by Refused() when
 * nothing fits. The helpers before that put times into text and seconds, and settle the picture
 * size for positions in pixels.
 */
#include "gazeread.h"

#include "gazereaders.h"
#include "gazetext.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace fs = std::filesystem;

namespace rira {

std::string GazeReadError::message() const
{
    std::string m = file;
    if (line > 0) {
        m += ", line " + std::to_string(line);
        if (column > 0) {
            m += ", column " + std::to_string(column);
            if (!columnName.empty())
                m += " (" + columnName + ")";
        }
    }
    return m + ": " + reason;
}

GazeReadResult Refused(GazeReadError error)
{
    return { std::nullopt, std::move(error) };
}

GazeReadResult Refused(const std::string& file, std::string reason)
{
    return Refused(GazeReadError { file, 0, 0, {}, std::move(reason) });
}

// Without a precision, to_chars gives the shortest digits that read back as the same double,
// whatever the locale: 0.1 gives "0.1".
std::string SecondsText(double seconds)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, seconds);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

// Works in whole numbers, so no digit is lost to rounding: 1500000000 gives "1.5", 2000000000
// gives "2". The sign is put on separately because the whole part can be 0: -5 gives
// "-0.000000005".
std::string NanosText(std::int64_t ns)
{
    const bool negative = ns < 0;
    // Through the unsigned magnitude: the most negative count has no positive one.
    const std::uint64_t magnitude
        = negative ? 0 - static_cast<std::uint64_t>(ns) : static_cast<std::uint64_t>(ns);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 1'000'000'000u);
    std::string fraction = std::to_string(magnitude % 1'000'000'000u);
    // Leading zeros must go back before the trailing ones are cut: a rest of 50000000 is
    // "050000000" and then "05"; unpadded, 1.05 s would read "1.5".
    fraction.insert(0, 9 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return fraction.empty() ? text : text + "." + fraction;
}

// The difference is taken in integers before the conversion. Nanosecond counts since 1970 are near
// 1.7e18, where neighbouring doubles lie 256 apart, so converting first would round each time.
double SecondsSince(std::int64_t ns, std::int64_t origin)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(ns, origin, &difference)) // times centuries apart: damage
        return (static_cast<double>(ns) - static_cast<double>(origin)) / 1e9;
    return static_cast<double>(difference) / 1e9;
}

// The first size present wins: the one given in the options, the export's, the video's, then the
// kind's default. Only the default, being an assumption, leaves a note; without one the result is
// empty and the caller has to deal with that.
std::optional<GazePictureSize> PictureSizeFor(const GazeReadOptions& options,
    const std::optional<GazePictureSize>& exportSize, const std::optional<GazePictureSize>& kindDefault,
    const std::string& whose, std::vector<std::string>& notes)
{
    if (options.pixels)
        return options.pixels;
    if (exportSize)
        return exportSize;
    if (options.videoSize)
        return options.videoSize;
    if (kindDefault)
        notes.push_back("positions in pixels are taken of a " + std::to_string(kindDefault->width) + " x "
            + std::to_string(kindDefault->height) + " scene picture, the usual one of a " + whose
            + "; give the picture's size (--pixels W,H) or the video when it is another");
    return kindDefault;
}

namespace {

    bool has(const fs::path& folder, const char* name)
    {
        std::error_code ec;
        return fs::exists(folder / name, ec);
    }

    // The numbered exports of a Pupil recording folder (exports/000, exports/001, ...).
    std::vector<fs::path> pupilExports(const fs::path& folder)
    {
        std::vector<fs::path> found;
        std::error_code ec;
        // With no exports folder the error code is set and the loop has nothing to visit, so the
        // list stays empty.
        for (const auto& entry : fs::directory_iterator(folder / "exports", ec)) {
            if (entry.is_directory() && has(entry.path(), "gaze_positions.csv"))
                found.push_back(entry.path());
        }
        // Directory order is unspecified; sorting keeps the list in the refusal the same from run
        // to run.
        std::sort(found.begin(), found.end());
        return found;
    }

    // None means that no marker was found, which differs from a refusal: the caller then chooses
    // its own message. Files directly in the folder are tried before its numbered exports.
    std::optional<GazeReadResult> readFolder(const fs::path& folder, const GazeReadOptions& options)
    {
        const std::string name = folder.string();
        if (has(folder, "gaze_positions.csv"))
            return ReadPupilPlayerExport(name, options);
        if (has(folder, "gaze.csv"))
            return ReadPupilCloudExport(name, options);
        if (has(folder, "livedata.json.gz") || has(folder, "segments"))
            return ReadGlasses2Recording(name, options);
        if (has(folder, "gazedata.gz"))
            return ReadGlasses3Recording(name, options);
        const std::vector<fs::path> exports = pupilExports(folder);
        if (exports.size() == 1)
            return ReadPupilPlayerExport(exports.front().string(), options);
        if (exports.size() > 1) {
            std::string list;
            for (const fs::path& e : exports)
                list += (list.empty() ? "" : ", ") + e.string();
            return Refused(name, "holds several Pupil Player exports; name the one to read: " + list);
        }
        return std::nullopt;
    }

    const char* const kKnownFolders
        = "none of gaze_positions.csv (a Pupil Player export), gaze.csv and world_timestamps.csv (a Pupil "
          "Cloud Timeseries export), segments/N/livedata.json.gz (a Tobii Pro Glasses 2 recording), "
          "gazedata.gz (a Tobii Pro Glasses 3 recording)";

    bool contains(std::string_view text, std::string_view part)
    {
        return text.find(part) != std::string_view::npos;
    }

} // namespace

GazeReadResult ReadGazeRecording(const std::string& path, const GazeReadOptions& options)
{
    const fs::path p(path);
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (ec || !fs::exists(status))
        return Refused(path, "does not exist");
    if (fs::is_directory(status)) {
        if (options.table)
            return Refused(path, "is a folder: --columns names the columns of a gaze table, which is a file");
        if (std::optional<GazeReadResult> r = readFolder(p, options))
            return std::move(*r);
        return Refused(path,
            std::string("is a folder with no eye-tracking export this program reads: it holds ")
                + kKnownFolders);
    }
    // Named columns settle the matter before the first line is looked at, so a table whose header
    // resembles a known export is still read as a table.
    if (options.table) {
        TextLines lines = TextLines::openFile(path);
        return ReadGazeTable(lines, options);
    }

    // A file: recognised by its first line.
    std::string first;
    bool compressed = false;
    {
        TextLines lines = TextLines::openFile(path);
        if (!lines.next()) {
            if (lines.error())
                return Refused(*lines.error());
            return Refused(path, "is empty");
        }
        // Copied because the text is needed after `lines` is gone. The cap keeps a huge first line
        // short, and a marker beyond 4096 bytes is not seen.
        first = std::string(lines.line().substr(0, 4096));
        compressed = lines.compressed();
    }
    // Tested before "ts", so a first line with both keys goes to the Glasses 3 reader. The quotes
    // belong to the match, which keeps longer words containing these letters out.
    if (compressed && contains(first, "\"type\"")) {
        TextLines lines = TextLines::openFile(path, true);
        return ReadGlasses3GazeData(lines);
    }
    if (compressed && contains(first, "\"ts\"")) {
        TextLines lines = TextLines::openFile(path, true);
        GazeReadResult r = ReadGlasses2LiveData(lines, 0);
        if (r.recording && fs::exists(p.parent_path() / "fullstream.mp4"))
            r.recording->sceneVideo = (p.parent_path() / "fullstream.mp4").string();
        return r;
    }
    if (contains(first, "Recording timestamp") && contains(first, "Sensor")) {
        TextLines lines = TextLines::openFile(path);
        return ReadTobiiProLab(lines, options);
    }
    // One file of a folder export: the folder is read.
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    // The folder's markers decide what is read, which need not be the file named. When it has none
    // of them, control falls through to the refusal below.
    if (contains(first, "gaze_timestamp") || contains(first, "timestamp [ns]")
        || contains(first, "# timestamps") || contains(first, "start_timestamp")) {
        if (std::optional<GazeReadResult> r = readFolder(folder, options))
            return std::move(*r);
    }
    GazeReadResult unknown = Refused(path,
        "is not an eye-tracking export this program reads (its first line is \"" + Shown(first)
            + "\"); for a plain gaze table, name its columns with --columns TIME,X,Y");
    // Sets this refusal apart from those for a missing path or an empty file.
    unknown.error->unknownKind = true;
    return unknown;
}

GazeReadResult ReadGazeBytes(
    GazeFileKind kind, std::string_view bytes, const std::string& name, const GazeReadOptions& options)
{
    TextLines lines = TextLines::fromBytes(bytes, name);
    switch (kind) {
    case GazeFileKind::TobiiProLab:
        return ReadTobiiProLab(lines, options);
    case GazeFileKind::GazeTable:
        // The columns come only from the options, so a table without them is refused before its
        // reader is called.
        if (!options.table)
            return Refused(name, "no columns named for the gaze table");
        return ReadGazeTable(lines, options);
    case GazeFileKind::Glasses2LiveData:
        return ReadGlasses2LiveData(lines, 0);
    case GazeFileKind::Glasses3GazeData:
        return ReadGlasses3GazeData(lines);
    case GazeFileKind::PupilGaze:
        return ReadPupilGazeLines(lines, options);
    case GazeFileKind::NeonGaze:
        return ReadNeonGazeLines(lines, options);
    }
    // Reached only by a value that none of the cases covers, as the switch has no default.
    return Refused(name, "unknown kind");
}

} // namespace rira
