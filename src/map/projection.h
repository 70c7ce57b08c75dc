// A flat map of a small part of the earth that keeps shapes true: metres north of a centre
// latitude, and metres east of a centre longitude scaled by the cosine of the centre latitude.
#pragma once

namespace rira {

// A place on the map, in metres east (x) and north (y) of the projection's centre.
struct MapPoint {
    double x = 0.0;
    double y = 0.0;
};

// The smallest rectangle holding some map points; empty until a point is added.
struct MapBox {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool empty = true;

    void add(MapPoint p);
    double width() const { return empty ? 0.0 : maxX - minX; }
    double height() const { return empty ? 0.0 : maxY - minY; }
    MapPoint centre() const { return { (minX + maxX) / 2.0, (minY + maxY) / 2.0 }; }
};

// A difference of longitudes in degrees brought into [-180, 180), the short way round.
double wrapDegrees(double degrees);

class LocalProjection {
public:
    // Centred on (centreLatitude, centreLongitude), decimal degrees. With westLongitudes the
    // longitudes count westwards (a track file that leaves the hemisphere out and writes western
    // longitudes as positive numbers), so that east is still to the right.
    LocalProjection(double centreLatitude = 0.0, double centreLongitude = 0.0, bool westLongitudes = false);

    // A place given in decimal degrees. The longitude is taken the short way round from the
    // centre, so places on both sides of the 180th meridian lie side by side.
    MapPoint project(double latitude, double longitude) const;
    // The same for a longitude already unwrapped along a track (it may lie outside +-180).
    MapPoint projectUnwrapped(double latitude, double longitude) const;

    double centreLatitude() const { return m_centreLatitude; }
    double centreLongitude() const { return m_centreLongitude; }
    bool westLongitudes() const { return m_west; }

private:
    double m_centreLatitude;
    double m_centreLongitude; // eastwards
    bool m_west;
    double m_metresPerDegreeNorth;
    double m_metresPerDegreeEast;
};

} // namespace rira
