#include "map/profile.h"

#include "geo/geodesy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace rira {

namespace {

    constexpr double kQuarterTurn = std::numbers::pi / 2.0;

    // 1/n! for the series below, with alternating signs: index k holds (-1)^k / (2k + first)!.
    template <std::size_t N> constexpr std::array<double, N> seriesCoefficients(int first)
    {
        std::array<double, N> c {};
        double factorial = 1.0;
        for (int n = 2; n <= first; ++n)
            factorial *= n;
        for (std::size_t k = 0; k < N; ++k) {
            c[k] = (k % 2 == 0 ? 1.0 : -1.0) / factorial;
            const auto next = static_cast<double>(2 * k + static_cast<std::size_t>(first));
            factorial *= (next + 1.0) * (next + 2.0);
        }
        return c;
    }
    constexpr auto kSine = seriesCoefficients<11>(1); // x, x^3, ... x^21
    constexpr auto kCosine = seriesCoefficients<12>(0); // 1, x^2, ... x^22

    // Sine and cosine of |x| <= pi / 2 by their Taylor series, whose first left-out terms are
    // below 2e-18 there: plain arithmetic without branches, so that a loop over a million records
    // is vectorised (the library's sin and cos are calls, one record at a time).
    // c[K] + x2 * (c[K + 1] + x2 * (...)), written out at compile time so that no loop is left
    // inside the loop over the records.
    template <std::size_t K, std::size_t N> constexpr double horner(const std::array<double, N>& c, double x2)
    {
        if constexpr (K + 1 == N)
            return c[K];
        else
            return horner<K + 1>(c, x2) * x2 + c[K];
    }

    inline void sinCosQuarter(double x, double& sine, double& cosine)
    {
        const double x2 = x * x;
        sine = horner<0>(kSine, x2) * x;
        cosine = horner<0>(kCosine, x2);
    }

    struct Direction {
        double x, y, z;
    };
    Direction directionOf(double latitude, double longitude)
    {
        const double lat = latitude / kDegreesPerRadian;
        const double lon = longitude / kDegreesPerRadian;
        return { std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat) };
    }

    // The haversines of two records that GreatCircleDistance puts in the other order differ
    // by more than this: the haversines here and there are each within a few 1e-15 of the true
    // value (in a, and near zero within a few 1e-16 of sqrt(a)), and a gap of 1e-13 + 1e-6 a
    // in a is a gap of at least 6e-10 radians in the angle, some thousand times the error of
    // GreatCircleDistance's figure. So the records beyond it need not be measured exactly.
    double haversineSlack(double haversine)
    {
        return 1e-13 + 1e-6 * haversine;
    }

} // namespace

void fillSpherePoints(
    std::span<const double> latitudes, std::span<const double> longitudes, double* x, double* y, double* z)
{
    const std::size_t n = std::min(latitudes.size(), longitudes.size());
    const double* lat = latitudes.data();
    const double* lon = longitudes.data();
    // Longitudes by their halves, so that every angle given to the series is within a quarter turn.
    for (std::size_t i = 0; i < n; ++i) {
        const double phi = lat[i] / kDegreesPerRadian;
        const double halfLambda = lon[i] / kDegreesPerRadian / 2.0;
        double sinPhi = 0.0, cosPhi = 0.0, sinHalf = 0.0, cosHalf = 0.0;
        sinCosQuarter(phi, sinPhi, cosPhi);
        sinCosQuarter(halfLambda, sinHalf, cosHalf);
        x[i] = cosPhi * (cosHalf * cosHalf - sinHalf * sinHalf);
        y[i] = cosPhi * (2.0 * sinHalf * cosHalf);
        z[i] = sinPhi;
    }
    // Records off the globe's usual ranges (a latitude past a pole, a longitude past 180): by the
    // library, one at a time.
    for (std::size_t i = 0; i < n; ++i) {
        const double phi = lat[i] / kDegreesPerRadian;
        const double halfLambda = lon[i] / kDegreesPerRadian / 2.0;
        if (std::fabs(phi) <= kQuarterTurn && std::fabs(halfLambda) <= kQuarterTurn)
            continue;
        const Direction d = directionOf(lat[i], lon[i]);
        x[i] = d.x;
        y[i] = d.y;
        z[i] = d.z;
    }
}

SpherePoints spherePoints(std::span<const double> latitudes, std::span<const double> longitudes)
{
    const std::size_t n = std::min(latitudes.size(), longitudes.size());
    SpherePoints p;
    p.x.resize(n);
    p.y.resize(n);
    p.z.resize(n);
    fillSpherePoints(latitudes.first(n), longitudes.first(n), p.x.data(), p.y.data(), p.z.data());
    return p;
}

BigVector<double> profileHaversines(const SpherePoints& points, double placeLatitude, double placeLongitude)
{
    const std::size_t n = points.size();
    BigVector<double> haversines(n);
    const Direction place = directionOf(placeLatitude, placeLongitude);
    const double* x = points.x.data();
    const double* y = points.y.data();
    const double* z = points.z.data();
    double* h = haversines.data();
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = x[i] - place.x;
        const double dy = y[i] - place.y;
        const double dz = z[i] - place.z;
        h[i] = (dx * dx + dy * dy + dz * dz) * 0.25;
    }
    return haversines;
}

double metresOfHaversine(double haversine)
{
    if (!(haversine < 1.0))
        return std::numbers::pi * kEarthRadiusMetres;
    if (!(haversine > 0.0))
        return 0.0;
    return kEarthRadiusMetres * 2.0 * std::atan(std::sqrt(haversine) / std::sqrt(1.0 - haversine));
}

ProfileMinimum profileMinimum(std::span<const double> haversines, const ProfilePlace& place)
{
    const std::size_t n = std::min({ haversines.size(), place.latitudes.size(), place.longitudes.size() });
    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i)
        lowest = std::min(lowest, haversines[i]);
    const double limit = lowest + haversineSlack(lowest);
    ProfileMinimum best;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(haversines[i] <= limit))
            continue;
        const double metres
            = GreatCircleDistance(place.latitudes[i], place.longitudes[i], place.latitude, place.longitude);
        if (best.line == 0 || metres < best.metres)
            best = { static_cast<std::int32_t>(i) + 1, metres };
    }
    return best;
}

double profileMaximum(std::span<const double> haversines, const ProfilePlace& place)
{
    const std::size_t n = std::min({ haversines.size(), place.latitudes.size(), place.longitudes.size() });
    double highest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i)
        highest = std::max(highest, haversines[i]);
    const double limit = highest - haversineSlack(highest);
    double best = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        if (haversines[i] >= limit)
            best = std::max(best,
                GreatCircleDistance(
                    place.latitudes[i], place.longitudes[i], place.latitude, place.longitude));
    return best;
}

double profileX(std::int32_t line, std::int32_t count, double width)
{
    if (count < 1)
        return 0.0;
    return (static_cast<double>(line) - 0.5) * width / count;
}

std::int32_t profileLineAt(double x, std::int32_t count, double width)
{
    if (count < 1 || !(width > 0.0))
        return count < 1 ? 0 : 1;
    const double line = std::floor(x * count / width) + 1.0;
    return static_cast<std::int32_t>(std::clamp(line, 1.0, static_cast<double>(count)));
}

std::vector<ProfileColumn> profileColumns(std::span<const double> values, int width)
{
    std::vector<ProfileColumn> columns(static_cast<std::size_t>(std::max(width, 0)));
    const auto n = static_cast<std::int64_t>(values.size());
    if (columns.empty() || n == 0)
        return columns;
    // Record i lies in column i * width / n: column c holds the records from the first i with
    // i * width >= c * n up to the next column's first.
    const auto w = static_cast<std::int64_t>(width);
    const auto firstOf = [&](std::int64_t c) { return (c * n + w - 1) / w; };
    for (std::int64_t c = 0; c < w; ++c) {
        const std::int64_t from = firstOf(c), to = firstOf(c + 1);
        if (from >= to)
            continue;
        ProfileColumn& column = columns[static_cast<std::size_t>(c)];
        double low = values[static_cast<std::size_t>(from)], high = low;
        for (std::int64_t i = from + 1; i < to; ++i) {
            const double v = values[static_cast<std::size_t>(i)];
            low = std::min(low, v);
            high = std::max(high, v);
        }
        column = { static_cast<std::int32_t>(to - from), low, high, values[static_cast<std::size_t>(from)],
            values[static_cast<std::size_t>(to - 1)] };
    }
    return columns;
}

double roundAxisTop(double metres)
{
    if (!(metres > 0.0) || !std::isfinite(metres))
        return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(metres)));
    for (const double step : { 1.0, 2.0, 5.0, 10.0 })
        if (step * power >= metres)
            return step * power;
    return 10.0 * power;
}

} // namespace rira
