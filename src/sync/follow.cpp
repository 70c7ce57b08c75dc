#include "follow.h"

#include <algorithm>

namespace rira {

std::int32_t FollowLine(std::int32_t syncLine, std::int32_t syncFrame, std::int32_t frame, std::int32_t count)
{
    // 64-bit so that frames far from the anchor cannot overflow before the clamp.
    std::int64_t line = std::int64_t { syncLine } + floorDiv(std::int64_t { frame } - syncFrame, kFramesPerRecord);
    if (line >= count)
        line = count;
    if (line < 1)
        line = 1;
    return static_cast<std::int32_t>(line);
}

std::int32_t AnchorLine(std::int32_t typed, std::int32_t count)
{
    std::int32_t line = std::max<std::int32_t>(typed, 1);
    if (line > count)
        line = count;
    return std::max<std::int32_t>(line, 1);
}

} // namespace rira
