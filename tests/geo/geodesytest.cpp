#include "geo/geodesy.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <numbers>
#include <string>

namespace rira {
namespace {

    // The distance as the window shows it: at least four integer digits, two decimals.
    std::string distanceText(double metres)
    {
        char buffer[64];
        const auto end
            = std::to_chars(buffer, buffer + sizeof buffer, metres, std::chars_format::fixed, 2).ptr;
        std::string text(buffer, end);
        const std::size_t point = text.find('.');
        if (point < 4)
            text.insert(0, 4 - point, '0');
        return text;
    }

    struct DdmmCase {
        double ddmm;
        double expected;
    };

    TEST(DdmmToDegrees, SplitsDegreesAndMinutesOfTheFiveDecimalText)
    {
        const DdmmCase cases[] = {
            { 4447.72882, 44.0 + 47.72882 / 60.0 },
            // Below 1000 the leading zero of the text belongs to the degrees.
            { 947.5, 9.0 + 47.5 / 60.0 },
            { 0.0, 0.0 },
            { 59.99999, 0.0 + 59.99999 / 60.0 },
            { 9999.99999, 99.0 + 99.99999 / 60.0 },
            // More than five decimals: the minutes are those of the rounded text.
            { 9255.154474, 92.0 + 55.15447 / 60.0 },
            { 4447.841837, 44.0 + 47.84184 / 60.0 },
            // A sixth decimal that carries into the whole minutes.
            { 4447.999996, 44.0 + 48.0 / 60.0 },
            // Outside the two-digit range: the degrees are the value's hundreds, the sign is kept.
            { 12030.5, 120.0 + 30.5 / 60.0 },
            { -4447.72882, -(44.0 + 47.72882 / 60.0) },
            { -947.5, -(9.0 + 47.5 / 60.0) },
            { 100000.0, 1000.0 },
        };
        for (const DdmmCase& c : cases) {
            SCOPED_TRACE(c.ddmm);
            // Exactly equal: both go through the same decimal minutes and one division.
            EXPECT_EQ(DdmmToDegrees(c.ddmm), c.expected);
        }
        EXPECT_NEAR(DdmmToDegrees(4447.72882), 44.795480333, 1e-9);
    }

    // The conversion as its rule states it, through the "0000.00000" text, kept apart from the
    // program's own so that a shortcut in it cannot hide a difference.
    double degreesThroughText(double ddmm)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%010.5f", std::fabs(ddmm));
        const std::string s(text);
        const std::size_t minutesStart = s.find('.') - 2;
        const double degrees = std::stod(s.substr(0, minutesStart));
        const double minutes = std::stod(s.substr(minutesStart));
        const double result = degrees + minutes / 60.0;
        return ddmm < 0 && result != 0.0 ? -result : result;
    }

    TEST(DdmmToDegrees, EqualsTheTextRuleBitForBitAlsoAtHalfwayDecimals)
    {
        // Positions of the test track and far from it, each with a sixth decimal near or at 5,
        // where the rounding of the text decides the minutes.
        const double bases[] = { 4447.72882, 9255.15447, 947.5, 0.00001, 5959.99999, 17959.99999, 12.34567 };
        const double sixths[]
            = { 0.0, 0.000004, 0.000005, 0.0000049999999, 0.0000050000001, 0.000006, -0.000005 };
        for (const double base : bases) {
            for (const double sixth : sixths) {
                for (const double sign : { 1.0, -1.0 }) {
                    const double ddmm = sign * (base + sixth);
                    SCOPED_TRACE(testing::Message() << std::setprecision(17) << ddmm);
                    EXPECT_EQ(DdmmToDegrees(ddmm), degreesThroughText(ddmm));
                }
            }
        }
        // A sweep of a million-record drive's worth of values across the track.
        for (int k = 0; k < 200000; ++k) {
            const double ddmm = 4447.0 + k * 0.0000137;
            ASSERT_EQ(DdmmToDegrees(ddmm), degreesThroughText(ddmm)) << std::setprecision(17) << ddmm;
        }
    }

    TEST(DdmmToDegrees, GivesNoNegativeZeroForATinyNegativeValue)
    {
        const double degrees = DdmmToDegrees(-0.000001);
        EXPECT_EQ(degrees, 0.0);
        EXPECT_FALSE(std::signbit(degrees));
    }

    TEST(GreatCircleDistance, SignPostsOneAndTwoAre243MetresApart)
    {
        const double lat1 = DdmmToDegrees(4447.72882);
        const double lon1 = DdmmToDegrees(9255.154474);
        const double lat2 = DdmmToDegrees(4447.841837);
        const double lon2 = DdmmToDegrees(9255.249295);
        const double metres = GreatCircleDistance(lat1, lon1, lat2, lon2);
        EXPECT_EQ(distanceText(metres), "0243.61");
        // The order of the points does not matter.
        EXPECT_EQ(GreatCircleDistance(lat2, lon2, lat1, lon1), metres);
    }

    TEST(GreatCircleDistance, APointWithItselfIsExactlyZero)
    {
        const double lat = DdmmToDegrees(4448.076075);
        const double lon = DdmmToDegrees(9255.360736);
        EXPECT_EQ(GreatCircleDistance(lat, lon, lat, lon), 0.0);
    }

    TEST(GreatCircleDistance, OneDegreeOfLatitudeIsTheRadiusOverTheLabsConstant)
    {
        // 180 / pi in full would differ by some 6e-6 m here.
        EXPECT_NEAR(
            GreatCircleDistance(10.0, 20.0, 11.0, 20.0), kEarthRadiusMetres / kDegreesPerRadian, 1e-7);
    }

    TEST(GreatCircleDistance, OppositePointsAreHalfTheCircumferenceApart)
    {
        struct Pair {
            double lat1, lon1, lat2, lon2;
        };
        const Pair pairs[] = {
            { 0.0, 0.0, 0.0, 180.0 },
            { 90.0, 0.0, -90.0, 0.0 },
            { 45.0, 10.0, -45.0, 190.0 },
            { 44.795, 92.919, -44.795, -87.081 },
        };
        const double half = std::numbers::pi * kEarthRadiusMetres;
        for (const Pair& p : pairs) {
            SCOPED_TRACE(testing::Message() << p.lat1 << "," << p.lon1 << " / " << p.lat2 << "," << p.lon2);
            const double metres = GreatCircleDistance(p.lat1, p.lon1, p.lat2, p.lon2);
            ASSERT_TRUE(std::isfinite(metres));
            // The lab's degrees-per-radian is not 180 / pi to the last digit.
            EXPECT_NEAR(metres, half, 1.0);
        }
        EXPECT_EQ(GreatCircleDistance(0.0, 0.0, 0.0, 180.0), half);
    }

} // namespace
} // namespace rira
