// The distance profile: how far each record of the drive is from a sign post, and how that curve
// fits the pixel columns of a plot.
#pragma once

#include "map/bigvector.h"

#include <cstdint>
#include <span>
#include <vector>

namespace rira {

// Metres from each record (decimal degrees; index i is data line i + 1) to the place, by the same
// GreatCircleDistance and in the same order of points as the Distance command.
BigVector<double> distanceProfile(std::span<const double> latitudes, std::span<const double> longitudes,
    double placeLatitude, double placeLongitude);

// Where the car passes closest: the first line of the smallest distance (0 for no records).
struct ProfileMinimum {
    std::int32_t line = 0;
    double metres = 0.0;
};
ProfileMinimum profileMinimum(std::span<const double> distances);

// Across a plot `width` pixels wide each of `count` lines has a band of width / count pixels, in
// line order. The centre of a line's band, and the line whose band holds x (kept within 1..count).
double profileX(std::int32_t line, std::int32_t count, double width);
std::int32_t profileLineAt(double x, std::int32_t count, double width);

// The records whose bands start in one pixel column, for plots with more records than columns:
// the smallest and largest distance among them, and the first and last, so that the curve drawn
// column by column misses no peak and joins its neighbours. Empty columns have records == 0.
struct ProfileColumn {
    std::int32_t records = 0;
    double min = 0.0, max = 0.0, first = 0.0, last = 0.0;
};
std::vector<ProfileColumn> profileColumns(std::span<const double> distances, int width);

// A round top for the distance axis (1, 2 or 5 times a power of ten) at or above `metres`.
double roundAxisTop(double metres);

} // namespace rira
