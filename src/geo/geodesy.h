// Track coordinates (DDMM.MMMMM: degrees times 100 plus minutes) and distances on the ground.
#pragma once

namespace rira {

constexpr double kMinutesPerDegree = 60.0;
constexpr double kDegreesPerRadian = 57.29577951; // as the laboratory's figures were computed
constexpr double kEarthRadiusMetres = 6367000.0;

// Decimal degrees of a DDMM.MMMMM value, its minutes taken as rounded to five decimals
// (9255.154474 converts as 9255.15447). Whole degrees are the integer part of |value| / 100, the
// rest are minutes, and the sign is kept, so three-digit degrees and negative values convert too.
// Independent of the user's decimal separator.
double DdmmToDegrees(double ddmm);

// Haversine distance in metres between (lat1, lon1) and (lat2, lon2), all in decimal degrees.
// Antipodal points give pi times the radius.
double GreatCircleDistance(double lat1, double lon1, double lat2, double lon2);

} // namespace rira
