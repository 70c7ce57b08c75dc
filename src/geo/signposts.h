// The test track's built-in sign posts and the line a distance is taken from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rira {

struct SignPostTable {
    static constexpr int kSlots = 20;
    static constexpr int kEntries = 18;

    // Slots 1..20 (index 0 unused); slots 13 and 20 stay 0.
    std::array<double, kSlots + 1> dblSignPostLat {};
    std::array<double, kSlots + 1> dblSignPostLong {};

    // The 18 list texts in list order ("01 - S7" ... "19 - H5").
    static const std::array<std::string_view, kEntries>& listTexts();

    // Stores the 36 coordinates into their slots.
    void fill();

    // Slot of a list text compared exactly; nothing when no entry matches.
    static std::optional<int> slotOf(std::string_view listText);
};

// The data line a distance is taken from: the typed line kept within 1..count.
std::int32_t DistanceLine(std::int32_t typed, std::int32_t count);

} // namespace rira
