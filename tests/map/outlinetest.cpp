// The track reduced per zoom level: nothing of the drive lost, repeated laps added once.
#include "map/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace rira {
namespace {

    // `laps` laps of a circle of 500 m radius with a record every `step` metres, each lap a
    // little off the one before, as a car drives it.
    std::vector<MapPoint> circuit(int laps, double step)
    {
        std::vector<MapPoint> points;
        const double radius = 500.0;
        const int perLap = static_cast<int>(2 * std::numbers::pi * radius / step);
        for (int lap = 0; lap < laps; ++lap) {
            const double r = radius + 0.3 * std::sin(lap * 1.7);
            for (int k = 0; k < perLap; ++k) {
                const double a = 2 * std::numbers::pi * k / perLap;
                points.push_back({ r * std::cos(a), r * std::sin(a) });
            }
        }
        return points;
    }

    double distanceToOutline(MapPoint p, const TrackOutline& outline)
    {
        double best = INFINITY;
        for (const MapSegment& s : outline.segments)
            for (const MapPoint q : { s.from, s.to })
                best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
        for (const MapPoint q : outline.dots)
            best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
        return best;
    }

    TEST(TrackOutline, EveryRecordLiesWithinACellOfTheOutline)
    {
        const std::vector<MapPoint> track = circuit(3, 0.7);
        for (const double cell : { 0.25, 2.0, 16.0 }) {
            SCOPED_TRACE(cell);
            const TrackOutline outline = outlineTrack(track, cell);
            ASSERT_FALSE(outline.segments.empty());
            for (std::size_t i = 0; i < track.size(); i += 7)
                ASSERT_LE(distanceToOutline(track[i], outline), cell * std::sqrt(2.0)) << "record " << i + 1;
            // Far fewer strokes than records once a cell is wider than the step between them.
            if (cell > 1.0) {
                EXPECT_LT(outline.segments.size(), track.size() / 2);
            }
        }
    }

    TEST(TrackOutline, LapsOverTheSameCellsAddNothing)
    {
        const double cell = 4.0;
        const std::size_t oneLap = outlineTrack(circuit(1, 0.5), cell).segments.size();
        const std::vector<MapPoint> many = circuit(200, 0.5);
        ASSERT_GT(many.size(), 1'000'000u);
        const std::size_t manyLaps = outlineTrack(many, cell).segments.size();
        // Laps 0.3 m apart fall in the same 4 m cells but for the ones that straddle a cell edge.
        EXPECT_LT(manyLaps, oneLap * 4);
    }

    TEST(TrackOutline, ATrackThatStaysInOneCellIsADot)
    {
        const TrackOutline single = outlineTrack(std::vector<MapPoint> { { 3.0, 4.0 } }, 1.0);
        EXPECT_TRUE(single.segments.empty());
        ASSERT_EQ(single.dots.size(), 1u);
        EXPECT_EQ(single.dots[0].x, 3.0);
        const TrackOutline standing
            = outlineTrack(std::vector<MapPoint> { { 3.0, 4.0 }, { 3.2, 4.1 }, { 3.1, 4.9 } }, 1.0);
        EXPECT_EQ(standing.dots.size(), 1u);
        EXPECT_TRUE(outlineTrack({}, 1.0).dots.empty());
    }

    TEST(TrackOutline, StrokesJoinRecordsInTrackOrder)
    {
        const std::vector<MapPoint> line { { 0.5, 0.5 }, { 0.6, 0.5 }, { 1.5, 0.5 }, { 1.6, 0.5 },
            { 5.5, 0.5 } };
        const TrackOutline outline = outlineTrack(line, 1.0);
        ASSERT_EQ(outline.segments.size(), 2u);
        EXPECT_EQ(outline.segments[0].from.x, 0.5);
        EXPECT_EQ(outline.segments[0].to.x, 1.5);
        EXPECT_EQ(outline.segments[1].from.x, 1.5);
        EXPECT_EQ(outline.segments[1].to.x, 5.5);
    }

    TEST(OutlineLevel, CellsBetweenHalfAPixelAndAPixel)
    {
        for (const double metresPerPixel : { 0.001, 0.3, 0.75, 1.0, 1.5, 2.0, 3.99, 37.0, 1e5 }) {
            SCOPED_TRACE(metresPerPixel);
            const double cell = outlineCellSize(outlineLevel(metresPerPixel));
            EXPECT_LE(cell, metresPerPixel);
            EXPECT_GT(cell, metresPerPixel / 2.0);
        }
        // One level serves a doubling of the zoom.
        EXPECT_EQ(outlineLevel(2.0), outlineLevel(3.9));
        EXPECT_EQ(outlineLevel(1.0), 0);
    }

} // namespace
} // namespace rira
