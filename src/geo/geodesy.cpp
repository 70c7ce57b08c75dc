#include "geo/geodesy.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <system_error>

namespace rira {

namespace {

    // Reads a run of plain decimal text written by to_chars; the text is always well formed here.
    double parseDecimal(const char* first, const char* last)
    {
        double value = 0.0;
        std::from_chars(first, last, value, std::chars_format::fixed);
        return value;
    }

    // a * b - c rounded once, where `product` is a * b rounded and c is within a half of it: the
    // fused multiply-add where the processor has it, else Dekker's exact product. Splitting a
    // into halves of 26 and 27 bits makes each partial product exact (b, 1e5, has 17 significant
    // bits), so product + error is a * b exactly and only the last addition rounds.
    double productRest(double a, double b, double product, double c)
    {
#if defined(__FMA__)
        (void)product;
        return std::fma(a, b, -c);
#else
        constexpr double kSplitter = 134217729.0; // 2^27 + 1
        const double scaled = kSplitter * a;
        const double high = scaled - (scaled - a);
        const double low = a - high;
        const double error = -(((product - high * b) - low * b));
        // product - c is exact: c is a whole number within a half of product.
        return (product - c) + error;
#endif
    }

    // The value's five-decimal text as a whole number of hundred-thousandths (4447.72882 gives
    // 444772882), when that can be settled without the text: the product with 1e5 is then at
    // least a little away from a halfway point, so the nearest whole number is the one the text
    // shows. Nothing for values whose rounding only the text can decide, and for huge ones.
    //
    // Written without calls into the maths library: a build for any x86-64 has no instruction for
    // fma or nearbyint, and their library versions cost more than the rest of the conversion (the
    // software fma of processors without the instruction, many times more).
    std::optional<std::int64_t> fiveDecimalUnits(double magnitude)
    {
        constexpr double kScale = 1e5;
        if (!(magnitude < 1e10)) // keeps the whole number below 2^52, where doubles hold every one
            return std::nullopt;
        const double product = magnitude * kScale;
        // The nearest whole number, ties to even (as nearbyint in the default rounding): adding
        // 2^52 leaves no bits for a fraction.
        constexpr double kNoFraction = 4503599627370496.0; // 2^52
        const double units = (product + kNoFraction) - kNoFraction;
        // The rest of the exact product, rounded once: its size tells how far from halfway it is.
        const double rest = productRest(magnitude, kScale, product, units);
        if (!(std::fabs(rest) < 0.4999))
            return std::nullopt;
        return static_cast<std::int64_t>(units);
    }

} // namespace

double DdmmToDegrees(double ddmm)
{
    if (!std::isfinite(ddmm))
        return ddmm;

    // Most values are settled without the text: the same whole degrees and the same minutes (the
    // double nearest to their five-decimal text, which is what an exact division by 1e5 gives),
    // many times faster than writing and reading the text, which counts on tracks of a million records.
    if (const auto units = fiveDecimalUnits(std::fabs(ddmm))) {
        constexpr std::int64_t kUnitsPerDegree = 10'000'000; // 100 (DDMM) times 1e5
        const double degrees = static_cast<double>(*units / kUnitsPerDegree);
        const double minutes = static_cast<double>(*units % kUnitsPerDegree) / 1e5;
        const double result = degrees + minutes / kMinutesPerDegree;
        return std::signbit(ddmm) && result != 0.0 ? -result : result;
    }

    // The value goes through its "0000.00000" text form so that the minutes are exactly the five
    // decimals the text shows; the separator is our own, so the user's settings play no part.
    const bool negative = std::signbit(ddmm);
    // 309 integer digits at most, a point and five decimals.
    char buffer[400];
    const auto [end, ec]
        = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(ddmm), std::chars_format::fixed, 5);
    if (ec != std::errc {})
        return std::nan(""); // not reachable for a finite double: the buffer holds every one

    std::string text(buffer, end);
    // At least four digits before the point, as in the pattern.
    const std::size_t point = text.find('.');
    if (point < 4) {
        text.insert(0, 4 - point, '0');
    }
    const std::size_t minutesStart = text.find('.') - 2;

    // Whole degrees: everything before the last two integer digits (characters 1 and 2 for the
    // defined range); minutes: the last two integer digits with the decimals (characters 3 to 10).
    const double degrees = parseDecimal(text.data(), text.data() + minutesStart);
    const double minutes = parseDecimal(text.data() + minutesStart, text.data() + text.size());
    const double result = degrees + minutes / kMinutesPerDegree;
    return negative && result != 0.0 ? -result : result;
}

double GreatCircleDistance(double lat1, double lon1, double lat2, double lon2)
{
    const double rlat1 = lat1 / kDegreesPerRadian;
    const double rlon1 = lon1 / kDegreesPerRadian;
    const double rlat2 = lat2 / kDegreesPerRadian;
    const double rlon2 = lon2 / kDegreesPerRadian;
    const double dlat = rlat2 - rlat1;
    const double dlon = rlon2 - rlon1;

    const double sinHalfLat = std::sin(dlat / 2.0);
    const double sinHalfLon = std::sin(dlon / 2.0);
    const double a = sinHalfLat * sinHalfLat + std::cos(rlat1) * std::cos(rlat2) * sinHalfLon * sinHalfLon;

    // Rounding can carry a just past 1 for opposite points, where the square root of 1 - a would
    // not exist; those points are half the circumference apart.
    if (a >= 1.0)
        return std::numbers::pi * kEarthRadiusMetres;
    const double c = 2.0 * std::atan(std::sqrt(a) / std::sqrt(1.0 - a));
    return kEarthRadiusMetres * c;
}

} // namespace rira
