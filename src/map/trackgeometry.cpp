#include "map/trackgeometry.h"

#include "geo/geodesy.h"
#include "track/tracktable.h"

#include <algorithm>
#include <limits>

namespace rira {

TrackGeometry buildTrackGeometry(
    std::span<const double> ddmmLatitudes, std::span<const double> ddmmLongitudes, bool westLongitudes)
{
    TrackGeometry g;
    const std::size_t n = std::min(ddmmLatitudes.size(), ddmmLongitudes.size());
    g.latitudes.resize(n);
    g.longitudes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        g.latitudes[i] = DdmmToDegrees(ddmmLatitudes[i]);
        g.longitudes[i] = DdmmToDegrees(ddmmLongitudes[i]);
    }
    if (n == 0)
        return g;

    // Eastward longitudes made continuous along the drive, and the middle of the ranges.
    std::vector<double> east(n);
    for (std::size_t i = 0; i < n; ++i)
        east[i] = westLongitudes ? -g.longitudes[i] : g.longitudes[i];
    unwrapLongitudes(east);
    const auto [minLat, maxLat] = std::minmax_element(g.latitudes.begin(), g.latitudes.end());
    const auto [minLon, maxLon] = std::minmax_element(east.begin(), east.end());
    const double centreEast = (*minLon + *maxLon) / 2.0;
    g.projection = LocalProjection(
        (*minLat + *maxLat) / 2.0, westLongitudes ? -centreEast : centreEast, westLongitudes);

    g.points.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Unwrapped eastwards already: projected as eastward longitudes.
        const double lon = westLongitudes ? -east[i] : east[i];
        g.points[i] = g.projection.projectUnwrapped(g.latitudes[i], lon);
        g.bounds.add(g.points[i]);
    }
    return g;
}

TrackGeometry buildTrackGeometry(const TrackTable& table, bool westLongitudes)
{
    return buildTrackGeometry(table.dblLatitude, table.dblLongitude, westLongitudes);
}

std::int32_t nearestLine(std::span<const MapPoint> points, MapPoint place)
{
    std::size_t best = 0;
    double bestSquare = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].x - place.x;
        const double dy = points[i].y - place.y;
        const double square = dx * dx + dy * dy;
        if (square < bestSquare) {
            bestSquare = square;
            best = i;
        }
    }
    return points.empty() ? 0 : static_cast<std::int32_t>(best + 1);
}

} // namespace rira
