// The distance profile: how far each record of the drive is from a sign post, and how that curve
// fits the pixel columns of a plot.
#pragma once

#include "map/bigvector.h"

#include <cstdint>
#include <span>
#include <vector>

namespace rira {

// Each record as a point on a sphere of radius one (x towards 0 N 0 E, y towards 0 N 90 E, z
// towards the north pole), its degrees turned into radians as GreatCircleDistance turns them.
// Made once per track: a profile to any place then needs no trigonometry per record.
struct SpherePoints {
    BigVector<double> x, y, z; // index i is data line i + 1
    std::size_t size() const { return x.size(); }
};
SpherePoints spherePoints(std::span<const double> latitudes, std::span<const double> longitudes);
// The same for a run of records, written to x, y and z (each holding as many as the spans).
void fillSpherePoints(
    std::span<const double> latitudes, std::span<const double> longitudes, double* x, double* y, double* z);

// For each record, the haversine of its angle to the place as seen from the earth's centre:
// sin^2(angle / 2), which is a quarter of the squared straight line between the two points on
// the sphere. It grows with the distance, so the profile's pixel columns and its extremes are
// found on it in one tight loop; it is within a few 1e-15 of the haversine that
// GreatCircleDistance computes, which gives every figure shown.
BigVector<double> profileHaversines(const SpherePoints& points, double placeLatitude, double placeLongitude);

// Metres on the earth of a haversine, for drawing (GreatCircleDistance's formula, to within the
// haversine's own rounding).
double metresOfHaversine(double haversine);

// Where the car passes closest, by GreatCircleDistance's own figures (the same function and order
// of points as the Distance command): the first line of the smallest distance, 0 for no
// records. The haversines narrow the search to the records that can be closest.
struct ProfileMinimum {
    std::int32_t line = 0;
    double metres = 0.0;
};
struct ProfilePlace {
    std::span<const double> latitudes; // of the records, decimal degrees
    std::span<const double> longitudes;
    double latitude = 0.0; // of the place
    double longitude = 0.0;
};
ProfileMinimum profileMinimum(std::span<const double> haversines, const ProfilePlace& place);
// The largest GreatCircleDistance figure along the profile, found the same way (0 for no records).
double profileMaximum(std::span<const double> haversines, const ProfilePlace& place);

// Across a plot `width` pixels wide each of `count` lines has a band of width / count pixels, in
// line order. The centre of a line's band, and the line whose band holds x (kept within 1..count).
double profileX(std::int32_t line, std::int32_t count, double width);
std::int32_t profileLineAt(double x, std::int32_t count, double width);

// The records whose bands start in one pixel column, for plots with more records than columns:
// the smallest and largest value (a distance, or anything that grows with it) among them, and the first and
// last, so that the curve drawn column by column misses no peak and joins its neighbours. Empty columns have
// records == 0.
struct ProfileColumn {
    std::int32_t records = 0;
    double min = 0.0, max = 0.0, first = 0.0, last = 0.0;
};
std::vector<ProfileColumn> profileColumns(std::span<const double> distances, int width);

// A round top for the distance axis (1, 2 or 5 times a power of ten) at or above `metres`.
double roundAxisTop(double metres);

} // namespace rira
