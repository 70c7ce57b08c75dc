/*
 * Works out a speed from the positions and times of day of the records next to the one asked for.
 * It reads the table directly instead of using TrackTimes, so a bad time elsewhere in the track
 * does not matter.
 */
#include "track/kinematics.h"

#include "geo/geodesy.h"
#include "track/gpstime.h"
#include "track/tracktable.h"

#include <algorithm>

namespace rira {

namespace {

    constexpr double kSecondsPerHour = 3600.0;
    constexpr double kMetresPerKilometre = 1000.0;
    constexpr std::int64_t kHalfDayMillis = kMillisPerDay / 2;

} // namespace

std::optional<double> SpeedAtRecord(const TrackTable& track, std::int32_t line)
{
    const std::int32_t count = track.count();
    if (line < 1 || line > count || count < 2)
        return std::nullopt;
    const std::int32_t before = std::max(1, line - 1);
    const std::int32_t after = std::min(count, line + 1);
    const std::int32_t t0 = track.gpsTimeOfDay(before);
    const std::int32_t t1 = track.gpsTimeOfDay(after);
    if (t0 == kNoGpsTime || t1 == kNoGpsTime)
        return std::nullopt;
    std::int64_t millis = static_cast<std::int64_t>(t1) - t0;
    // A drive past midnight: the later record's time of day is smaller by more than half a day.
    if (millis < -kHalfDayMillis)
        millis += kMillisPerDay;
    // Equal times would divide by zero, and times that go backwards would give a negative speed.
    if (millis <= 0)
        return std::nullopt;
    const double metres
        = GreatCircleDistance(DdmmToDegrees(track.latitude(before)), DdmmToDegrees(track.longitude(before)),
            DdmmToDegrees(track.latitude(after)), DdmmToDegrees(track.longitude(after)));
    const double seconds = static_cast<double>(millis) / kMillisPerSecond;
    // For example, 50 metres in 2 seconds is 25 m/s, which gives 90 km/h.
    return metres / seconds * kSecondsPerHour / kMetresPerKilometre;
}

} // namespace rira
