#include "navigation.h"

#include "numbertext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rira {

namespace {

    // n kept within 1..count; an empty table has no line, and 1 is the harmless answer.
    std::int32_t keepInTable(std::int64_t n, std::int32_t count)
    {
        if (count < 1)
            return 1;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 1, count));
    }

    // Two values that show the same five decimals differ by at most 0.00001; this cheap test skips
    // the formatting for all the others.
    constexpr double nearEnough = 2e-5;

    // First line of `column` from `start` (1-based) whose value shows as v does with five decimals.
    std::optional<std::int32_t> findShown(const std::vector<double>& column, std::int32_t start, double v)
    {
        const std::string wanted = formatCoordinate(v, '.');
        for (std::size_t i = static_cast<std::size_t>(start - 1); i < column.size(); ++i) {
            const double x = column[i];
            if (std::fabs(x - v) <= nearEnough && formatCoordinate(x, '.') == wanted)
                return static_cast<std::int32_t>(i + 1);
        }
        return std::nullopt;
    }

} // namespace

std::int32_t StepBack(std::int32_t n, std::int32_t count)
{
    return keepInTable(std::int64_t { n } - 1, count);
}

std::int32_t StepNext(std::int32_t n, std::int32_t count)
{
    return keepInTable(std::int64_t { n } + 1, count);
}

std::optional<std::int32_t> FindByLatitude(const TrackTable& table, double v)
{
    if (table.count() < 1)
        return std::nullopt;
    return findShown(table.dblLatitude, 1, v);
}

std::optional<std::int32_t> FindByLongitude(const TrackTable& table, std::int32_t start, double v)
{
    if (table.count() < 1)
        return std::nullopt;
    return findShown(table.dblLongitude, keepInTable(start, table.count()), v);
}

std::optional<std::int32_t> FindByTime(const TrackTable& table, std::string_view typed)
{
    constexpr std::size_t compared = 9; // the tenth character never takes part
    if (typed.size() < compared)
        return std::nullopt;
    for (std::size_t i = 0; i < table.strGPSTime.size(); ++i) {
        if (std::memcmp(table.strGPSTime[i].data(), typed.data(), compared) == 0)
            return static_cast<std::int32_t>(i + 1);
    }
    return std::nullopt;
}

} // namespace rira
