// Making the shown track record follow the video: one record per 3 frames from an anchor.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace rira {

constexpr std::int32_t kFramesPerRecord = 3;

// Floor division towards minus infinity (-1 / 3 is -1, not 0).
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The data line a frame belongs to, anchored at (syncLine, syncFrame), kept within 1..count.
std::int32_t FollowLine(
    std::int32_t syncLine, std::int32_t syncFrame, std::int32_t frame, std::int32_t count);

// The other way round: the frame to show so that the video stands at `line`. It is the first of
// the line's own frames (syncFrame + 3 * (line - syncLine)), which is the first frame whose
// followed line is `line`; for line 1 the frames before it, which the clamp also takes to line 1,
// show the drive before its first record and are passed over. When the line's own frames begin
// before frame 0, frame 0 is given if it follows to the line. Nothing when no frame from 0 to
// frameCount - 1 follows to the line (the video does not reach it, or the line is not 1..count).
std::optional<std::int32_t> FrameOfLine(std::int32_t syncLine, std::int32_t syncFrame, std::int32_t line,
    std::int32_t count, std::int32_t frameCount);

// The same for any following rule that never goes back as the frame grows (the GPS clock's too):
// the first frame from 0 to frameCount - 1 whose followed line is `line`, found by halving, so the
// rule itself is the only judge. Nothing when no frame follows to the line.
std::optional<std::int32_t> FirstFrameOfLine(std::int32_t line, std::int32_t frameCount,
    const std::function<std::int32_t(std::int32_t frame)>& followed);

// The line a Sync On anchors: the typed line kept within 1..count.
std::int32_t AnchorLine(std::int32_t typed, std::int32_t count);

} // namespace rira
