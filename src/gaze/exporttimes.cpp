/*
 * Reads and checks the time columns of exports on top of CsvTable, keeping times as integer
 * nanoseconds until they are turned into seconds from the first frame. Failures are recorded in
 * the table, and ReadFrameTimes copies them into its result.
 */
#include "exporttimes.h"

#include "gazereaders.h"

#include <filesystem>

namespace rira {

std::optional<std::int64_t> ReadTime(CsvTable& t, int column, const TimeColumn& kind)
{
    // 9 digits, as a second is 10^9 nanoseconds: 12.5 is 12500000000.
    return kind.seconds ? t.nanos(column, 9) : t.whole(column);
}

std::string TimeText(std::int64_t ns, const TimeColumn& kind)
{
    return kind.seconds ? NanosText(ns) : std::to_string(ns);
}

bool TimeGoesOn(CsvTable& t, int column, const TimeColumn& kind, std::int64_t ns,
    const std::optional<std::int64_t>& previous, const char* what)
{
    // Equal times pass here, unlike in ReadFrameTimes; the caller keeps `previous` up to date.
    if (!previous || ns >= *previous)
        return true;
    t.fail(column,
        std::string("the ") + what + " go back: " + TimeText(ns, kind) + " comes after "
            + TimeText(*previous, kind) + " on the line before");
    return false;
}

FrameTimes ReadFrameTimes(const std::string& path, const TimeColumn& column, const std::string& what)
{
    FrameTimes out;
    TextLines lines = TextLines::openFile(path);
    CsvTable t(lines);
    if (!t.readHeader(',') || !t.require({ column.name }, what)) {
        out.error = t.error();
        return out;
    }
    const int c = t.column(column.name);
    std::vector<std::int64_t> times;
    while (t.nextRow()) {
        const std::optional<std::int64_t> v = ReadTime(t, c, column);
        if (!v)
            break;
        if (!times.empty() && *v <= times.back()) {
            t.fail(c,
                "frame times must go forward, and " + TimeText(*v, column) + " does not follow "
                    + TimeText(times.back(), column) + " on the line before");
            break;
        }
        times.push_back(*v);
    }
    // Covers both the breaks above and a nextRow() that failed; origin and seconds then keep their
    // defaults.
    if (t.error()) {
        out.error = t.error();
        return out;
    }
    if (times.empty()) {
        out.error = GazeReadError { path, 0, 0, {}, "holds no frame time" };
        return out;
    }
    out.origin = times.front();
    out.seconds.reserve(times.size());
    // Near 1.67e18 a double only holds every 256th integer, so the origin is passed along as a
    // whole number too.
    for (const std::int64_t v : times)
        out.seconds.push_back(SecondsSince(v, out.origin));
    return out;
}

std::string InFolder(const std::string& folder, const char* name)
{
    // The / adds a separator only where `folder` does not already end in one.
    return (std::filesystem::path(folder) / name).string();
}

} // namespace rira
