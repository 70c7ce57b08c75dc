// The loaded track as the map draws it: each record's position in decimal degrees (converted by
// the same DdmmToDegrees as the Distance command), on the map and on the globe, and the search
// for the record nearest to a place on the map.
#pragma once

#include "map/bigvector.h"
#include "map/profile.h"
#include "map/projection.h"

#include <cstdint>
#include <memory>
#include <span>

namespace rira {

struct TrackTable;

// The records on the globe, converted from the file's DDMM.MMMMM once per loaded track: a change
// of the map's longitude convention and the profile to any place reuse them.
struct TrackPlaces {
    // Index i holds data line i + 1.
    BigVector<double> latitudes; // decimal degrees
    BigVector<double> longitudes; // decimal degrees, as the file gives them
    SpherePoints sphere;

    std::size_t size() const { return latitudes.size(); }
};
std::shared_ptr<const TrackPlaces> trackPlaces(
    std::span<const double> ddmmLatitudes, std::span<const double> ddmmLongitudes);

// A place in decimal degrees.
struct GeoPlace {
    double latitude = 0.0;
    double longitude = 0.0;
};
// Whether some record comes within `metres` of one of `places` (the great-circle distance, to
// within a millimetre).
bool passesWithin(const TrackPlaces& track, std::span<const GeoPlace> places, double metres);

struct TrackGeometry {
    std::shared_ptr<const TrackPlaces> places; // never null from buildTrackGeometry
    BigVector<MapPoint> points; // on the map of `projection`; index i holds data line i + 1
    LocalProjection projection;
    MapBox bounds; // of the points

    std::int32_t count() const { return static_cast<std::int32_t>(points.size()); }
};

// The track on the map. The projection is centred on the middle of the track, its longitudes
// taken along the track so that a drive across the 180th meridian stays in one piece.
TrackGeometry buildTrackGeometry(std::shared_ptr<const TrackPlaces> places, bool westLongitudes);
// The same from the track's DDMM.MMMMM columns (index i is data line i + 1).
TrackGeometry buildTrackGeometry(
    std::span<const double> ddmmLatitudes, std::span<const double> ddmmLongitudes, bool westLongitudes);
TrackGeometry buildTrackGeometry(const TrackTable& table, bool westLongitudes);

// The data line (1-based) of the record nearest to `place`; the lowest such line when several are
// equally near (where a track crosses itself, the earlier pass). 0 for a track without records.
std::int32_t nearestLine(std::span<const MapPoint> points, MapPoint place);

} // namespace rira
