#include "gpsfollow.h"

#include "follow.h"

#include <algorithm>
#include <cmath>

namespace rira {

std::int32_t FollowLineByGpsTime(
    const TrackTimes& times, std::int32_t syncLine, double syncFrameSeconds, double frameSeconds)
{
    const std::int32_t count = times.count();
    if (count < 1)
        return 1;
    const std::int32_t anchor = std::clamp<std::int32_t>(syncLine, 1, count);
    // Whole microseconds of video time, so that a difference of exactly a tenth of a second in the
    // stream's clock (0.30000000000000004 in doubles, or 0.29999999999999999) reaches the record
    // logged at that tenth. Kept within a century either way, far beyond any drive.
    constexpr double microsPerSecond = 1e6;
    constexpr double century = 100.0 * 365.25 * 86400.0 * microsPerSecond;
    double passed = std::round((frameSeconds - syncFrameSeconds) * microsPerSecond);
    if (!(passed > -century))
        passed = -century;
    if (!(passed < century))
        passed = century;
    const std::int64_t targetMicros = times.millis(anchor) * 1000 + static_cast<std::int64_t>(passed);
    const std::int32_t line = times.lastAtOrBefore(floorDiv(targetMicros, 1000));
    return std::clamp<std::int32_t>(line, 1, count);
}

} // namespace rira
