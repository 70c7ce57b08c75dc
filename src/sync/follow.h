// Making the shown track record follow the video: one record per 3 frames from an anchor.
#pragma once

#include <cstdint>

namespace rira {

constexpr std::int32_t kFramesPerRecord = 3;

// Floor division towards minus infinity (-1 / 3 is -1, not 0).
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The data line a frame belongs to, anchored at (syncLine, syncFrame), kept within 1..count.
std::int32_t FollowLine(std::int32_t syncLine, std::int32_t syncFrame, std::int32_t frame, std::int32_t count);

// The line a Sync On anchors: the typed line kept within 1..count.
std::int32_t AnchorLine(std::int32_t typed, std::int32_t count);

} // namespace rira
