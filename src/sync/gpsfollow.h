// Making the shown track record follow the video by the GPS clock: the record logged at the moment
// the frame shows, counted from an anchor, whatever the logger's rate, the video's rate or the gaps.
#pragma once

#include "track/gpstime.h"

#include <cstdint>

namespace rira {

// The data line for a frame whose presentation time is `frameSeconds`, anchored at data line
// `syncLine` and the frame whose presentation time is `syncFrameSeconds`: the last record whose GPS
// time is not later than the anchor line's GPS time plus the video time since the anchor frame (of
// records with one time, the later). Kept within 1..count as FollowLine keeps its line. The anchor
// line is first kept within the track, for an anchor made on a longer track.
std::int32_t FollowLineByGpsTime(
    const TrackTimes& times, std::int32_t syncLine, double syncFrameSeconds, double frameSeconds);

} // namespace rira
