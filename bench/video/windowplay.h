// Playback through the whole viewer: the real player, its picture and, on request, the gaze drawn
// over it by the window's own overlay.
#pragma once

#include <QString>

#include <optional>

namespace rira::bench {

// Plays `path` in a viewer window from frame 100 at `speed` for `seconds` of wall time and returns
// the frames that were due but never drawn, as a percentage of the frames played; with `gaze`, an
// hour of 200 Hz gaze is open for the video and shown. None when the video cannot be played.
std::optional<double> WindowPlaybackSkippedPercent(const QString& path, double speed, double seconds, bool gaze);

} // namespace rira::bench
