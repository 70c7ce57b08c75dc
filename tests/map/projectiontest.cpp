// Projection and the nearest record, on tracks of known shape.
#include "geo/geodesy.h"
#include "map/trackgeometry.h"
#include "track/tracktable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rira {
namespace {

    constexpr double kMetresPerDegree = kEarthRadiusMetres / kDegreesPerRadian;

    // DDMM.MMMMM of decimal degrees (the sign kept), rounded to the five decimals a file holds.
    double ddmm(double degrees)
    {
        const double magnitude = std::fabs(degrees);
        const double whole = std::floor(magnitude);
        const double value = whole * 100.0 + std::round((magnitude - whole) * 60.0 * 1e5) / 1e5;
        return degrees < 0 ? -value : value;
    }

    struct Track {
        std::vector<double> lat, lon; // DDMM.MMMMM
        void add(double latDegrees, double lonDegrees)
        {
            lat.push_back(ddmm(latDegrees));
            lon.push_back(ddmm(lonDegrees));
        }
        TrackGeometry geometry(bool west = false) const { return buildTrackGeometry(lat, lon, west); }
    };

    double length(MapPoint a, MapPoint b)
    {
        return std::hypot(b.x - a.x, b.y - a.y);
    }

    TEST(TrackGeometry, ASquareOf100MetreSidesAtLatitude60StaysASquare)
    {
        // 100 m east at 60 degrees north is twice as many degrees as 100 m north.
        const double north = 100.0 / kMetresPerDegree;
        const double east = 100.0 / (kMetresPerDegree * 0.5);
        Track t;
        t.add(60.0, 10.0);
        t.add(60.0 + north, 10.0);
        t.add(60.0 + north, 10.0 + east);
        t.add(60.0, 10.0 + east);
        t.add(60.0, 10.0);
        const TrackGeometry g = t.geometry();
        ASSERT_EQ(g.count(), 5);
        const auto& p = g.points;
        // The file's five decimals of minutes hold a place to about 2 cm.
        for (int side = 0; side < 4; ++side) {
            SCOPED_TRACE(side);
            EXPECT_NEAR(length(p[side], p[side + 1]), 100.0, 0.05);
            // The same metres as the distance the Distance command gives.
            EXPECT_NEAR(length(p[side], p[side + 1]),
                GreatCircleDistance(g.places->latitudes[side], g.places->longitudes[side],
                    g.places->latitudes[side + 1], g.places->longitudes[side + 1]),
                0.05);
        }
        // North is up (y grows), east to the right (x grows), the corners square.
        EXPECT_NEAR(p[1].x, p[0].x, 0.05);
        EXPECT_NEAR(p[1].y - p[0].y, 100.0, 0.05);
        EXPECT_NEAR(p[2].y, p[1].y, 0.05);
        EXPECT_NEAR(p[2].x - p[1].x, 100.0, 0.05);
        // Centred on the middle of the track.
        EXPECT_NEAR(g.bounds.centre().x, 0.0, 0.05);
        EXPECT_NEAR(g.bounds.centre().y, 0.0, 0.05);
        EXPECT_NEAR(g.bounds.width(), 100.0, 0.05);
        EXPECT_NEAR(g.bounds.height(), 100.0, 0.05);
    }

    TEST(TrackGeometry, WestLongitudesPutALargerLongitudeFurtherLeft)
    {
        Track t;
        t.add(44.79, 92.92);
        t.add(44.79, 92.93);
        EXPECT_GT(t.geometry(false).points[1].x, t.geometry(false).points[0].x);
        EXPECT_LT(t.geometry(true).points[1].x, t.geometry(true).points[0].x);
        // A place projected by the track's projection lands on the same side.
        const TrackGeometry west = t.geometry(true);
        const MapPoint between = west.projection.project(44.79, 92.925);
        EXPECT_NEAR(between.x, (west.points[0].x + west.points[1].x) / 2.0, 0.05);
    }

    TEST(TrackGeometry, ATrackAcrossThe180thMeridianStaysInOnePiece)
    {
        // Eastwards across the date line: 179.996 E ... 179.996 W, 0.002 degrees a step.
        Track t;
        for (const double lon : { 179.996, 179.998, -180.0, -179.998, -179.996 })
            t.add(-16.5, lon);
        const TrackGeometry g = t.geometry();
        const double step = 0.002 * kMetresPerDegree * std::cos(16.5 / kDegreesPerRadian);
        for (int i = 0; i + 1 < g.count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(g.points[i + 1].x - g.points[i].x, step, 0.1);
        }
        EXPECT_NEAR(g.bounds.width(), 4 * step, 0.5);
        // Sign posts on either side of the line lie among the records, not a world away.
        const MapPoint west = g.projection.project(-16.5, 179.999);
        EXPECT_GT(west.x, g.points[1].x);
        EXPECT_LT(west.x, g.points[2].x);
        const MapPoint east = g.projection.project(-16.5, -179.999);
        EXPECT_GT(east.x, g.points[2].x);
        EXPECT_LT(east.x, g.points[3].x);
        // The degrees themselves are kept as the file gives them, for the distances.
        EXPECT_LT(g.places->longitudes[3], 0.0);
    }

    TEST(TrackGeometry, ASingleRecordIsAPointAtTheCentre)
    {
        Track t;
        t.add(44.79548, 92.91924);
        const TrackGeometry g = t.geometry();
        ASSERT_EQ(g.count(), 1);
        EXPECT_EQ(g.points[0].x, 0.0);
        EXPECT_EQ(g.points[0].y, 0.0);
        EXPECT_EQ(g.bounds.width(), 0.0);
        EXPECT_EQ(nearestLine(g.points, { 5000.0, -300.0 }), 1);
    }

    TEST(TrackGeometry, ReadsTheLoadedTracksColumnsThroughTheDegreeConversion)
    {
        TrackTable table;
        TrackRecord r;
        r.dblLatitude = 4447.72882;
        r.dblLongitude = 9255.154474;
        table.append(r);
        const TrackGeometry g = buildTrackGeometry(table, false);
        ASSERT_EQ(g.count(), 1);
        EXPECT_EQ(g.places->latitudes[0], DdmmToDegrees(4447.72882));
        EXPECT_EQ(g.places->longitudes[0], DdmmToDegrees(9255.154474));
        EXPECT_EQ(buildTrackGeometry(TrackTable {}, false).count(), 0);
    }

    TEST(NearestLine, FindsTheCornerOfTheSquare)
    {
        const std::vector<MapPoint> square { { 0, 0 }, { 0, 100 }, { 100, 100 }, { 100, 0 }, { 0, 0 } };
        EXPECT_EQ(nearestLine(square, { 10, 90 }), 2);
        EXPECT_EQ(nearestLine(square, { 60, 120 }), 3);
        EXPECT_EQ(nearestLine(square, { 140, -30 }), 4);
        // The first and the last record are at the same place: the earlier line.
        EXPECT_EQ(nearestLine(square, { -5, -5 }), 1);
        EXPECT_EQ(nearestLine({}, { 0, 0 }), 0);
    }

    TEST(NearestLine, WhereTheTrackCrossesItselfThePassNearerTheClickWins)
    {
        // Two passes through the origin: south-west to north-east (lines 1..21), then south-east to
        // north-west (lines 22..42), a record every 10 m on each.
        std::vector<MapPoint> track;
        for (int k = -10; k <= 10; ++k)
            track.push_back({ k * 10.0, k * 10.0 });
        for (int k = -10; k <= 10; ++k)
            track.push_back({ -k * 10.0 + 3.0, k * 10.0 });
        EXPECT_EQ(nearestLine(track, { 0.5, 0.0 }), 11); // the first pass's record at the origin
        EXPECT_EQ(nearestLine(track, { 2.5, 0.0 }), 32); // the second pass's, 3 m east of it
        EXPECT_EQ(nearestLine(track, { -40.0, 41.0 }), 36);
        EXPECT_EQ(nearestLine(track, { 41.0, 40.0 }), 15);
        // Equally near both: the earlier pass.
        EXPECT_EQ(nearestLine(track, { 1.5, 0.0 }), 11);
    }

} // namespace
} // namespace rira
