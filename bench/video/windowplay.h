// Playback through the whole viewer: the real player, its picture and, on request, the gaze drawn
// over it by the window's own overlay.
#pragma once

#include <QString>

#include <optional>

namespace rira::bench {

// Plays `path` in a viewer window from frame 100 at `speed` for `seconds` of wall time and returns
// the frames that were due but never drawn, as a percentage of the frames played; with `gaze`, 200 Hz
// gaze over the whole video is open for it and shown. None when the video cannot be played.
std::optional<double> WindowPlaybackSkippedPercent(const QString& path, double speed, double seconds, bool gaze);

// The mean time, in microseconds, the gaze adds to a frame drawn: the frame's samples and trail
// looked up among 200 Hz gaze over the whole video (as the window's overlay looks them up) and
// painted over a picture of 1280 x 720, for every frame of `path` in turn. None when the video
// cannot be opened.
std::optional<double> GazePaintMicrosecondsPerFrame(const QString& path);

} // namespace rira::bench
