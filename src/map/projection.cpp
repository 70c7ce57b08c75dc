#include "map/projection.h"

#include "geo/geodesy.h"

#include <algorithm>
#include <cmath>

namespace rira {

void MapBox::add(MapPoint p)
{
    if (empty) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        empty = false;
        return;
    }
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
}

double wrapDegrees(double degrees)
{
    if (degrees >= -180.0 && degrees < 180.0)
        return degrees; // the short way already, as between the records of a track
    const double wrapped = std::fmod(degrees + 180.0, 360.0);
    return (wrapped < 0.0 ? wrapped + 360.0 : wrapped) - 180.0;
}

LocalProjection::LocalProjection(double centreLatitude, double centreLongitude, bool westLongitudes)
    : m_centreLatitude(centreLatitude)
    , m_centreLongitude(westLongitudes ? -centreLongitude : centreLongitude)
    , m_west(westLongitudes)
    // The same sphere as the distances, so that a metre on the map is a metre of the Distance command.
    , m_metresPerDegreeNorth(kEarthRadiusMetres / kDegreesPerRadian)
    // Near the poles the cosine goes to zero; a floor keeps the map finite there.
    , m_metresPerDegreeEast(
          m_metresPerDegreeNorth * std::max(std::cos(centreLatitude / kDegreesPerRadian), 1e-6))
{
}

MapPoint LocalProjection::project(double latitude, double longitude) const
{
    const double east = m_west ? -longitude : longitude;
    return { wrapDegrees(east - m_centreLongitude) * m_metresPerDegreeEast,
        (latitude - m_centreLatitude) * m_metresPerDegreeNorth };
}

MapPoint LocalProjection::projectUnwrapped(double latitude, double longitude) const
{
    const double east = m_west ? -longitude : longitude;
    return { (east - m_centreLongitude) * m_metresPerDegreeEast,
        (latitude - m_centreLatitude) * m_metresPerDegreeNorth };
}

} // namespace rira
