// Stepping through the track and searching it. Lines are 1-based; count is the number of records.
#pragma once

#include "tracktable.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace rira {

// n - 1, kept within 1..count (no overflow at the ends of the 32-bit range).
std::int32_t StepBack(std::int32_t n, std::int32_t count);
// n + 1, kept within 1..count.
std::int32_t StepNext(std::int32_t n, std::int32_t count);

// First line from 1 whose latitude, rendered with five decimals, equals v rendered the same way.
std::optional<std::int32_t> FindByLatitude(const TrackTable& table, double v);
// First line from `start` (kept within 1..count) whose longitude equals v at five decimals.
std::optional<std::int32_t> FindByLongitude(const TrackTable& table, std::int32_t start, double v);
// First line from 1 whose time's first nine characters equal the typed text's first nine
// characters (both must have nine).
std::optional<std::int32_t> FindByTime(const TrackTable& table, std::string_view typed);

} // namespace rira
