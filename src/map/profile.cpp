#include "map/profile.h"

#include "geo/geodesy.h"

#include <algorithm>
#include <cmath>

namespace rira {

BigVector<double> distanceProfile(std::span<const double> latitudes, std::span<const double> longitudes,
    double placeLatitude, double placeLongitude)
{
    const std::size_t n = std::min(latitudes.size(), longitudes.size());
    BigVector<double> metres(n);
    for (std::size_t i = 0; i < n; ++i)
        metres[i] = GreatCircleDistance(latitudes[i], longitudes[i], placeLatitude, placeLongitude);
    return metres;
}

ProfileMinimum profileMinimum(std::span<const double> distances)
{
    if (distances.empty())
        return {};
    const auto lowest = std::min_element(distances.begin(), distances.end());
    return { static_cast<std::int32_t>(lowest - distances.begin()) + 1, *lowest };
}

double profileX(std::int32_t line, std::int32_t count, double width)
{
    if (count < 1)
        return 0.0;
    return (static_cast<double>(line) - 0.5) * width / count;
}

std::int32_t profileLineAt(double x, std::int32_t count, double width)
{
    if (count < 1 || !(width > 0.0))
        return count < 1 ? 0 : 1;
    const double line = std::floor(x * count / width) + 1.0;
    return static_cast<std::int32_t>(std::clamp(line, 1.0, static_cast<double>(count)));
}

std::vector<ProfileColumn> profileColumns(std::span<const double> distances, int width)
{
    std::vector<ProfileColumn> columns(static_cast<std::size_t>(std::max(width, 0)));
    const auto n = static_cast<std::int64_t>(distances.size());
    if (columns.empty() || n == 0)
        return columns;
    for (std::int64_t i = 0; i < n; ++i) {
        const double d = distances[static_cast<std::size_t>(i)];
        ProfileColumn& c = columns[static_cast<std::size_t>(i * width / n)];
        if (c.records == 0) {
            c.min = c.max = c.first = d;
        } else {
            c.min = std::min(c.min, d);
            c.max = std::max(c.max, d);
        }
        c.last = d;
        ++c.records;
    }
    return columns;
}

double roundAxisTop(double metres)
{
    if (!(metres > 0.0) || !std::isfinite(metres))
        return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(metres)));
    for (const double step : { 1.0, 2.0, 5.0, 10.0 })
        if (step * power >= metres)
            return step * power;
    return 10.0 * power;
}

} // namespace rira
