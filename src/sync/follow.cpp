#include "follow.h"

#include <algorithm>

namespace rira {

std::int32_t FollowLine(std::int32_t syncLine, std::int32_t syncFrame, std::int32_t frame, std::int32_t count)
{
    // 64-bit so that frames far from the anchor cannot overflow before the clamp.
    std::int64_t line
        = std::int64_t { syncLine } + floorDiv(std::int64_t { frame } - syncFrame, kFramesPerRecord);
    if (line >= count)
        line = count;
    if (line < 1)
        line = 1;
    return static_cast<std::int32_t>(line);
}

std::optional<std::int32_t> FrameOfLine(std::int32_t syncLine, std::int32_t syncFrame, std::int32_t line,
    std::int32_t count, std::int32_t frameCount)
{
    if (line < 1 || line > count || frameCount < 1)
        return std::nullopt;
    std::int64_t frame = std::int64_t { syncFrame } + (std::int64_t { line } - syncLine) * kFramesPerRecord;
    if (frame < 0)
        frame = 0;
    if (frame >= frameCount)
        return std::nullopt;
    // Checked by the rule itself, so that the two can never disagree.
    const auto shown = static_cast<std::int32_t>(frame);
    if (FollowLine(syncLine, syncFrame, shown, count) != line)
        return std::nullopt;
    return shown;
}

std::optional<std::int32_t> FirstFrameOfLine(std::int32_t line, std::int32_t frameCount,
    const std::function<std::int32_t(std::int32_t frame)>& followed)
{
    // The first frame whose line is at least `line`.
    std::int32_t low = 0;
    std::int32_t high = std::max<std::int32_t>(frameCount, 0);
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (followed(middle) < line)
            low = middle + 1;
        else
            high = middle;
    }
    if (low >= frameCount || followed(low) != line)
        return std::nullopt;
    return low;
}

std::int32_t AnchorLine(std::int32_t typed, std::int32_t count)
{
    std::int32_t line = std::max<std::int32_t>(typed, 1);
    if (line > count)
        line = count;
    return std::max<std::int32_t>(line, 1);
}

} // namespace rira
