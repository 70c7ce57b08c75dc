// The distance profile: its minimum, and its fitting into pixel columns without losing a peak.
#include "map/profile.h"
#include "geo/geodesy.h"

#include <gtest/gtest.h>

#include <vector>

namespace rira {
namespace {

    TEST(DistanceProfile, IsTheDistanceCommandsFigureForEveryRecord)
    {
        const std::vector<double> lat { DdmmToDegrees(4447.72882), DdmmToDegrees(4447.80000) };
        const std::vector<double> lon { DdmmToDegrees(9255.154474), DdmmToDegrees(9255.20000) };
        const double postLat = DdmmToDegrees(4447.841837);
        const double postLon = DdmmToDegrees(9255.249295);
        const auto metres = distanceProfile(lat, lon, postLat, postLon);
        ASSERT_EQ(metres.size(), 2u);
        // Sign posts 1 and 2 are 243.61 m apart.
        EXPECT_NEAR(metres[0], 243.61, 0.005);
        EXPECT_EQ(metres[1], GreatCircleDistance(lat[1], lon[1], postLat, postLon));
    }

    TEST(ProfileMinimum, TheFirstLineOfTheClosestPass)
    {
        const std::vector<double> d { 90.0, 40.0, 12.5, 30.0, 12.5, 80.0 };
        const ProfileMinimum m = profileMinimum(d);
        EXPECT_EQ(m.line, 3);
        EXPECT_EQ(m.metres, 12.5);
        EXPECT_EQ(profileMinimum({}).line, 0);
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

} // namespace
} // namespace rira
