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
    if (n == 0)
        return g;
    g.latitudes.resize(n);
    g.longitudes.resize(n);
    g.points.resize(n);

    // First pass: degrees, and eastward longitudes made continuous along the drive (kept in the
    // points for the second pass), with the ranges whose middle centres the map.
    double minLat = 0.0, maxLat = 0.0, minEast = 0.0, maxEast = 0.0, east = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double lat = DdmmToDegrees(ddmmLatitudes[i]);
        const double lon = DdmmToDegrees(ddmmLongitudes[i]);
        g.latitudes[i] = lat;
        g.longitudes[i] = lon;
        const double eastward = westLongitudes ? -lon : lon;
        east = i == 0 ? eastward : east + wrapDegrees(eastward - east);
        g.points[i] = { east, lat };
        if (i == 0) {
            minLat = maxLat = lat;
            minEast = maxEast = east;
        } else {
            minLat = std::min(minLat, lat);
            maxLat = std::max(maxLat, lat);
            minEast = std::min(minEast, east);
            maxEast = std::max(maxEast, east);
        }
    }
    const double centreEast = (minEast + maxEast) / 2.0;
    g.projection
        = LocalProjection((minLat + maxLat) / 2.0, westLongitudes ? -centreEast : centreEast, westLongitudes);

    // Second pass: onto the map (the longitudes, already eastward and unwrapped, are handed back
    // in the file's direction).
    for (MapPoint& p : g.points) {
        p = g.projection.projectUnwrapped(p.y, westLongitudes ? -p.x : p.x);
        g.bounds.add(p);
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
