// The loaded track as the map draws it: each record's position in decimal degrees (converted by
// the same DdmmToDegrees as the Distance command) and on the map, and the search for the record
// nearest to a place on the map.
#pragma once

#include "map/bigvector.h"
#include "map/projection.h"

#include <cstdint>
#include <span>

namespace rira {

struct TrackTable;

struct TrackGeometry {
    // Index i holds data line i + 1.
    BigVector<double> latitudes; // decimal degrees
    BigVector<double> longitudes; // decimal degrees, as the file gives them
    BigVector<MapPoint> points; // on the map of `projection`
    LocalProjection projection;
    MapBox bounds; // of the points

    std::int32_t count() const { return static_cast<std::int32_t>(points.size()); }
};

// From the track's DDMM.MMMMM columns (index i is data line i + 1). The projection is centred on
// the middle of the track, its longitudes taken along the track so that a drive across the 180th
// meridian stays in one piece.
TrackGeometry buildTrackGeometry(
    std::span<const double> ddmmLatitudes, std::span<const double> ddmmLongitudes, bool westLongitudes);
TrackGeometry buildTrackGeometry(const TrackTable& table, bool westLongitudes);

// The data line (1-based) of the record nearest to `place`; the lowest such line when several are
// equally near (where a track crosses itself, the earlier pass). 0 for a track without records.
std::int32_t nearestLine(std::span<const MapPoint> points, MapPoint place);

} // namespace rira
