// Frame numbers and clock times as the window shows and reads them: the position text of the
// status bar ("frame 1234 / 00:00:41.174") and the Go to Frame entry (a frame number or a time).
//
// Boundary rule: a time is shown to the millisecond, cut (not rounded) from the frame's
// presentation time, and a typed time goes to the last frame whose shown time is not later than
// it. So typing the time shown for a frame goes back to exactly that frame.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace rira {

// Whole milliseconds of a presentation time in seconds, cut toward zero (a hair of rounding error
// below a whole millisecond counts as that millisecond).
std::int64_t shownMilliseconds(double seconds);

// "hh:mm:ss.fff" of a number of milliseconds (hours grow past 99 when needed).
QString clockText(std::int64_t milliseconds);

// "frame 1234 / 00:00:41.174"; without a time, "frame 1234".
QString framePositionText(std::int32_t frame, std::optional<double> seconds);

// What was typed into Go to Frame.
struct FrameEntry {
    enum class Kind { Frame, Time, Invalid } kind = Kind::Invalid;
    std::int64_t frame = 0; // Kind::Frame
    std::int64_t milliseconds = 0; // Kind::Time
};

// Digits alone are a frame number; a time is "hh:mm:ss.fff" or "mm:ss.fff" (the decimals optional,
// up to three; minutes and seconds below 60 after the first field). Spaces around are ignored.
FrameEntry parseFrameEntry(const QString& text);

// Presentation time in seconds of a frame, or nothing (MediaPlayer::FrameTime).
using FrameTimeOf = std::function<std::optional<double>(std::int32_t frame)>;

// Seconds per frame over a video's whole length (its first to its last frame); none for a video of
// fewer than two frames or whose times do not rise.
std::optional<double> framePeriodOf(std::int32_t length, const FrameTimeOf& timeOf);

// The last of frames 0..length-1 whose shown time is not later than `milliseconds`; nothing when
// the video has no frames or the time lies before the first frame. Times rise with the frame.
std::optional<std::int32_t> frameAtTime(
    std::int64_t milliseconds, std::int32_t length, const FrameTimeOf& timeOf);

} // namespace rira
