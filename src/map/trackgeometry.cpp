/*
 * Turns the coordinate columns of a track into places on the globe and then into points on a flat
 * map in metres. trackPlaces does the part that does not depend on the direction in which
 * longitudes count, so its result can be shared by several geometries. buildTrackGeometry adds
 * that direction, joins the longitudes into one continuous run, centres a projection on their
 * middle and projects the points. passesWithin searches on the globe, nearestLine on the flat map;
 * both scan the records in order.
 */
#include "map/trackgeometry.h"

#include "geo/geodesy.h"
#include "track/tracktable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

namespace rira {

// Columns of unequal length are cut to the shorter one. The vectors get their full size before a
// thread starts, so the two halves write to separate elements and nothing is reallocated under
// them.
std::shared_ptr<const TrackPlaces> trackPlaces(
    std::span<const double> ddmmLatitudes, std::span<const double> ddmmLongitudes)
{
    auto places = std::make_shared<TrackPlaces>();
    const std::size_t n = std::min(ddmmLatitudes.size(), ddmmLongitudes.size());
    places->latitudes.resize(n);
    places->longitudes.resize(n);
    places->sphere.x.resize(n);
    places->sphere.y.resize(n);
    places->sphere.z.resize(n);
    TrackPlaces& p = *places;
    // Each record is converted on its own, so a long track is converted in two halves at once (the
    // track is read and measured before anything else of it is drawn).
    const auto convert = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            p.latitudes[i] = DdmmToDegrees(ddmmLatitudes[i]);
            p.longitudes[i] = DdmmToDegrees(ddmmLongitudes[i]);
        }
        const std::span<const double> latitudes(p.latitudes.data() + from, to - from);
        const std::span<const double> longitudes(p.longitudes.data() + from, to - from);
        fillSpherePoints(latitudes, longitudes, p.sphere.x.data() + from, p.sphere.y.data() + from,
            p.sphere.z.data() + from);
    };
    constexpr std::size_t kHalvedFrom = 100'000;
    // hardware_concurrency() may return 0 when the number is not known; that too counts as fewer
    // than two and leads to one pass.
    if (n < kHalvedFrom || std::thread::hardware_concurrency() < 2) {
        convert(0, n);
        return places;
    }
    // With an odd count the second thread takes the extra record: 100'001 splits into 50'000 here
    // and 50'001 there.
    const std::size_t half = n / 2;
    std::thread second;
    try {
        second = std::thread(convert, half, n);
    } catch (const std::system_error&) { // no thread to be had: one after the other
        // The thread failed to start, so neither half has been converted yet and the whole range
        // is done here.
        convert(0, n);
        return places;
    }
    convert(0, half);
    // Must come before the return: the other thread writes through references to locals of this
    // function.
    second.join();
    return places;
}

// Compares without an inverse sine per record: the chord between two points on the unit sphere is
// twice the sine of half their angle, so a quarter of its square can be held against the squared
// sine of half the wanted angle. Without records or without places the answer is false.
bool passesWithin(const TrackPlaces& track, std::span<const GeoPlace> places, double metres)
{
    const double half = std::sin(metres / kEarthRadiusMetres / 2.0);
    const double limit = half * half + 1e-13;
    const SpherePoints& sphere = track.sphere;
    const std::size_t n = sphere.size();
    // A block at a time, so that the loop inside is vectorised and a near track stops early.
    constexpr std::size_t kBlock = 4096;
    for (const GeoPlace& place : places) {
        const double lat = place.latitude / kDegreesPerRadian;
        const double lon = place.longitude / kDegreesPerRadian;
        const double px = std::cos(lat) * std::cos(lon), py = std::cos(lat) * std::sin(lon),
                     pz = std::sin(lat);
        for (std::size_t from = 0; from < n; from += kBlock) {
            const std::size_t to = std::min(n, from + kBlock);
            // Starts at infinity so that the first record of a block always replaces it.
            double lowest = std::numeric_limits<double>::infinity();
            for (std::size_t i = from; i < to; ++i) {
                const double dx = sphere.x[i] - px, dy = sphere.y[i] - py, dz = sphere.z[i] - pz;
                lowest = std::min(lowest, (dx * dx + dy * dy + dz * dz) * 0.25);
            }
            if (lowest <= limit)
                return true;
        }
    }
    return false;
}

// Works in two passes, since the centre of the projection is known only after the whole track has
// been unwrapped. A track without records returns early, with the default projection and empty
// bounds.
TrackGeometry buildTrackGeometry(std::shared_ptr<const TrackPlaces> places, bool westLongitudes)
{
    TrackGeometry g;
    g.places = places ? std::move(places) : std::make_shared<const TrackPlaces>();
    const BigVector<double>& latitudes = g.places->latitudes;
    const BigVector<double>& longitudes = g.places->longitudes;
    const std::size_t n = latitudes.size();
    if (n == 0)
        return g;
    g.points.resize(n);

    // First pass: eastward longitudes made continuous along the drive (kept in the points for
    // the second pass), with the ranges whose middle centres the map.
    double minLat = latitudes[0], maxLat = minLat;
    double east = westLongitudes ? -longitudes[0] : longitudes[0];
    double minEast = east, maxEast = east;
    for (std::size_t i = 0; i < n; ++i) {
        const double lat = latitudes[i];
        const double eastward = westLongitudes ? -longitudes[i] : longitudes[i];
        const double step = eastward - east;
        // From 179.9 to -179.9 the plain step is -359.8; wrapped it is 0.2, so the run goes on to
        // 180.1 instead of jumping across the map.
        east += step >= -180.0 && step < 180.0 ? step : wrapDegrees(step);
        g.points[i] = { east, lat };
        minLat = std::min(minLat, lat);
        maxLat = std::max(maxLat, lat);
        minEast = std::min(minEast, east);
        maxEast = std::max(maxEast, east);
    }
    // May lie beyond 180 degrees, which is fine for projectUnwrapped. LocalProjection negates the
    // centre when longitudes count westwards, so it is negated here beforehand and the two cancel
    // out.
    const double centreEast = (minEast + maxEast) / 2.0;
    g.projection
        = LocalProjection((minLat + maxLat) / 2.0, westLongitudes ? -centreEast : centreEast, westLongitudes);

    // Second pass: onto the map (the longitudes, already eastward and unwrapped, are handed back
    // in the file's direction).
    MapBox& box = g.bounds;
    // Marked as filled by hand, with infinite limits the first point replaces. This holds because
    // n is above zero here, and it spares the test for an empty box at each point.
    box.empty = false;
    box.minX = box.minY = std::numeric_limits<double>::infinity();
    box.maxX = box.maxY = -std::numeric_limits<double>::infinity();
    for (MapPoint& p : g.points) {
        // Until this line a point holds degrees, x the longitude and y the latitude. project()
        // would wrap the longitude again and undo the first pass.
        p = g.projection.projectUnwrapped(p.y, westLongitudes ? -p.x : p.x);
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
    }
    return g;
}

TrackGeometry buildTrackGeometry(
    std::span<const double> ddmmLatitudes, std::span<const double> ddmmLongitudes, bool westLongitudes)
{
    return buildTrackGeometry(trackPlaces(ddmmLatitudes, ddmmLongitudes), westLongitudes);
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
