// The distance profile: its minimum, and its fitting into pixel columns without losing a peak.
#include "map/profile.h"
#include "geo/geodesy.h"
#include "map/trackgeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace rira {
namespace {

    struct Track {
        std::vector<double> lat, lon;
        ProfilePlace to(double placeLat, double placeLon) const { return { lat, lon, placeLat, placeLon }; }
    };

    // The Distance command's figures for every record, and the first line of the smallest.
    ProfileMinimum closestByDistanceCommand(const Track& t, double placeLat, double placeLon)
    {
        ProfileMinimum best;
        for (std::size_t i = 0; i < t.lat.size(); ++i) {
            const double d = GreatCircleDistance(t.lat[i], t.lon[i], placeLat, placeLon);
            if (best.line == 0 || d < best.metres)
                best = { static_cast<std::int32_t>(i) + 1, d };
        }
        return best;
    }

    TEST(DistanceProfile, TheCurveFollowsTheDistanceCommandsFiguresNearAndFarAndAcrossTheDateLine)
    {
        // Places and tracks round the globe, with records off the usual ranges (a longitude past
        // 180, a latitude past the pole), which take the slow road.
        const double postLat = DdmmToDegrees(4447.841837);
        const double postLon = DdmmToDegrees(9255.249295);
        Track t {
            { DdmmToDegrees(4447.72882), DdmmToDegrees(4447.80000), -33.9, 0.0, 89.99, -16.5, 45.0, 95.0 },
            { DdmmToDegrees(9255.154474), DdmmToDegrees(9255.20000), 151.2, 0.0, -10.0, 179.999, 270.0, 12.0 }
        };
        const struct {
            double lat, lon;
        } places[]
            = { { postLat, postLon }, { -postLat, postLon - 180.0 }, { -16.5, -179.999 }, { 0.0, 0.0 } };
        const SpherePoints sphere = spherePoints(t.lat, t.lon);
        for (const auto& place : places) {
            const BigVector<double> h = profileHaversines(sphere, place.lat, place.lon);
            ASSERT_EQ(h.size(), t.lat.size());
            for (std::size_t i = 0; i < h.size(); ++i) {
                const double exact = GreatCircleDistance(t.lat[i], t.lon[i], place.lat, place.lon);
                SCOPED_TRACE(
                    testing::Message() << "place " << place.lat << ", " << place.lon << "; record " << i);
                // The haversine of the same angle (in it, the rounding of both is a few 1e-16).
                const double half = std::sin(exact / kEarthRadiusMetres / 2.0);
                EXPECT_NEAR(h[i], half * half, 4e-15);
                // And the metres, but near the opposite point, where no formula of the angle is
                // well conditioned: a difference of 1e-16 in the haversine is a millimetre there.
                if (exact < 1.9e7) {
                    EXPECT_NEAR(metresOfHaversine(h[i]), exact, 1e-6 + exact * 1e-12);
                }
            }
        }
        // Sign posts 1 and 2 are 243.61 m apart.
        EXPECT_NEAR(metresOfHaversine(profileHaversines(sphere, postLat, postLon)[0]), 243.61, 0.005);
    }

    TEST(ProfileMinimum, IsTheDistanceCommandsFirstSmallestFigureAmongNearTies)
    {
        // Laps past the post, each a few millimetres to metres off the one before, with records
        // repeated (a car standing), one lap straight over the post, and one lap that repeats an
        // earlier one exactly: the line reported is the first of the smallest figure, to the bit.
        const double postLat = DdmmToDegrees(4447.841837);
        const double postLon = DdmmToDegrees(9255.249295);
        for (const double offsetMetres : { 250.0, 3.0, 0.0004, 0.0 }) {
            SCOPED_TRACE(offsetMetres);
            Track t;
            const double degreesPerMetre = kDegreesPerRadian / kEarthRadiusMetres;
            for (int lap = 0; lap < 40; ++lap) {
                const double off = (offsetMetres + (lap % 7) * 0.0013 * offsetMetres) * degreesPerMetre;
                for (int k = -30; k <= 30; ++k) {
                    const int repeats = k == 0 ? 3 : 1;
                    for (int r = 0; r < repeats; ++r) {
                        t.lat.push_back(postLat + off + (lap == 39 ? 0.0 : lap * 1e-9));
                        t.lon.push_back(postLon + k * 2.0e-6 + (lap % 5) * 1e-11);
                    }
                }
            }
            const SpherePoints sphere = spherePoints(t.lat, t.lon);
            for (const auto& [placeLat, placeLon] : std::initializer_list<std::pair<double, double>> {
                     { postLat, postLon }, { -postLat, postLon - 180.0 } }) {
                const BigVector<double> h = profileHaversines(sphere, placeLat, placeLon);
                const ProfileMinimum m = profileMinimum(h, t.to(placeLat, placeLon));
                const ProfileMinimum expected = closestByDistanceCommand(t, placeLat, placeLon);
                EXPECT_EQ(m.line, expected.line);
                EXPECT_EQ(m.metres, expected.metres);
                double farthest = 0.0;
                for (std::size_t i = 0; i < t.lat.size(); ++i)
                    farthest
                        = std::max(farthest, GreatCircleDistance(t.lat[i], t.lon[i], placeLat, placeLon));
                EXPECT_EQ(profileMaximum(h, t.to(placeLat, placeLon)), farthest);
            }
        }
        EXPECT_EQ(profileMinimum({}, Track {}.to(0.0, 0.0)).line, 0);
        EXPECT_EQ(profileMaximum({}, Track {}.to(0.0, 0.0)), 0.0);
    }

    TEST(ProfileColumns, EachColumnKeepsItsExtremesAndEnds)
    {
        // Ten records on three columns: records 1-4, 5-7, 8-10.
        const std::vector<double> d { 5, 9, 1, 4, 7, 7, 2, 3, 8, 6 };
        const std::vector<ProfileColumn> c = profileColumns(d, 3);
        ASSERT_EQ(c.size(), 3u);
        EXPECT_EQ(c[0].records, 4);
        EXPECT_EQ(c[0].min, 1);
        EXPECT_EQ(c[0].max, 9);
        EXPECT_EQ(c[0].first, 5);
        EXPECT_EQ(c[0].last, 4);
        EXPECT_EQ(c[1].records, 3);
        EXPECT_EQ(c[1].min, 2);
        EXPECT_EQ(c[2].records, 3);
        EXPECT_EQ(c[2].max, 8);
        EXPECT_EQ(c[2].last, 6);
    }

    TEST(ProfileColumns, OneCloseRecordAmongAMillionStaysVisible)
    {
        std::vector<double> d(1'000'000, 500.0);
        d[654'321] = 3.0;
        const std::vector<ProfileColumn> c = profileColumns(d, 700);
        int lows = 0;
        for (const ProfileColumn& col : c) {
            lows += col.min == 3.0;
            EXPECT_GT(col.records, 0);
        }
        EXPECT_EQ(lows, 1);
        EXPECT_EQ(c[654'321 * 700 / 1'000'000].min, 3.0);
    }

    TEST(ProfileX, AClickOnALinesBandGivesThatLine)
    {
        for (const int count : { 1, 7, 700, 1'000'000 }) {
            for (const int line : { 1, 2, count / 2 + 1, count - 1, count }) {
                if (line < 1 || line > count)
                    continue;
                SCOPED_TRACE(testing::Message() << count << " lines, line " << line);
                EXPECT_EQ(profileLineAt(profileX(line, count, 700.0), count, 700.0), line);
            }
        }
        // Clicks outside the plot are kept to its ends.
        EXPECT_EQ(profileLineAt(-20.0, 50, 700.0), 1);
        EXPECT_EQ(profileLineAt(900.0, 50, 700.0), 50);
    }

    TEST(RoundAxisTop, OneTwoOrFiveTimesAPowerOfTen)
    {
        const std::pair<double, double> cases[]
            = { { 0.7, 1 }, { 1, 1 }, { 1.2, 2 }, { 340, 500 }, { 5000, 5000 }, { 5001, 10000 }, { 0, 1 } };
        for (const auto& [metres, top] : cases)
            EXPECT_EQ(roundAxisTop(metres), top) << metres;
    }

    TEST(TrackPlaces, ALongTrackConvertedInHalvesHasEveryRecordAsOneConvertedAlone)
    {
        // Long enough to be converted in two halves at once; an odd count, so the halves differ. Each
        // record must come out bit for bit as DdmmToDegrees and spherePoints give it on its own,
        // across the seam between the halves too, and records off the usual ranges as well.
        constexpr std::size_t kRecords = 200'001;
        std::vector<double> ddmmLat(kRecords);
        std::vector<double> ddmmLon(kRecords);
        for (std::size_t i = 0; i < kRecords; ++i) {
            ddmmLat[i] = 4203.12345 + static_cast<double>(i % 1000) * 0.00137;
            ddmmLon[i] = -9255.54321 - static_cast<double>(i % 777) * 0.00211;
        }
        ddmmLat[7] = 9512.5; // past the pole
        ddmmLon[kRecords / 2] = 18530.0; // past 180 degrees, at the seam
        ddmmLon[kRecords - 1] = -27000.0;
        const auto places = trackPlaces(ddmmLat, ddmmLon);
        ASSERT_EQ(places->size(), kRecords);
        ASSERT_EQ(places->sphere.size(), kRecords);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < kRecords; ++i) {
            const double lat = DdmmToDegrees(ddmmLat[i]);
            const double lon = DdmmToDegrees(ddmmLon[i]);
            const double one[] = { lat };
            const double other[] = { lon };
            const SpherePoints alone = spherePoints(one, other);
            if (places->latitudes[i] != lat || places->longitudes[i] != lon
                || places->sphere.x[i] != alone.x[0] || places->sphere.y[i] != alone.y[0]
                || places->sphere.z[i] != alone.z[0])
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    }

} // namespace
} // namespace rira
