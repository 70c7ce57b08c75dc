// The vehicle's motion read from the track.
//
// Speed at a record. The vehicle's speed at record r is the great-circle distance between the records
// around it divided by the time between their GPS times: records r − 1 and r + 1, or r and its one
// neighbour at either end of the track (a central difference where possible). Empty when a time does
// not read or the two times are equal. A drive past midnight is handled: a later record whose time of
// day is smaller by more than half a day is on the next day.
#pragma once

#include <cstdint>
#include <optional>

namespace rira {

struct TrackTable;

// The vehicle's speed in km/h at record `line` (1-based; see Speed at a record above); empty when the
// line is not a record, the track has one record, or the times do not allow it.
std::optional<double> SpeedAtRecord(const TrackTable& track, std::int32_t line);

} // namespace rira
