// What a panel's controller may ask of the viewer when the analyst picks something in the panel: the
// few moves the window makes for it. The window fills them in when it makes its controllers, so a
// panel never reaches into the window's controls.
#pragma once

#include "log/logline.h"
#include "track/numbertext.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace rira {

struct ViewerMoves {
    // Shows record `line` as a jump to that line does (1-based; the caller checks the range).
    std::function<void(std::int32_t line)> showRecord;
    // Shows frame `frame` of the open video (the caller checks the range).
    std::function<void(std::int32_t frame)> showFrame;
    // Chooses the sign post named `post` ("E1") as choosing it in Select Sign Post does; nothing
    // when the list has no such post.
    std::function<void(const QString& post)> chooseSignPost;
    // The slot of the sign post chosen in Select Sign Post; none when none is chosen since the last
    // track load.
    std::function<std::optional<int>()> chosenPostSlot;
    // The first frame whose followed record is `line` as the video is synchronized now (by one record
    // per 3 frames or by the GPS clock); none when that lies outside the video.
    std::function<std::optional<std::int32_t>(std::int32_t line)> frameOfLine;
    // Seconds per frame of the open video; none without one.
    std::function<std::optional<double>()> framePeriod;
    // The record shown with `frame` as the video follows the track now (by one record per 3 frames or
    // by the GPS clock); meaningful while Sync is on.
    std::function<std::int32_t(std::int32_t frame)> lineOfFrame;
    // The texts of the six controls a log line is made of, as Log Data reads them.
    std::function<LogLineFields()> shownFields;
    // The decimal separator the window shows numbers with.
    std::function<DecimalSeparator()> decimalSeparator;
    // Whether the shown record follows the video by the GPS clock.
    std::function<bool()> followsGpsTime;
    // A line in the window's status area.
    std::function<void(const QString& text)> setStatus;
};

} // namespace rira
