// The fixations of the log being scored, from its logged lines: what the Sign Report window measures
// while the analyst works. Distances and speeds are computed from the loaded track as the Distance
// button computes them, whether or not Distance was pressed.
#pragma once

#include "log/logentry.h"
#include "measures/fixations.h"

#include <optional>
#include <vector>

namespace rira {

struct SignPostTable;
struct TrackTable;

struct LogFixationsSource {
    QString videoFile;
    QString dataFile;
    const TrackTable* track = nullptr; // the loaded track; none: no distances, no speeds
    const SignPostTable* posts = nullptr;
    // Seconds per frame of the open video; none: told from the lines' video times (their earliest and
    // latest frame), else 1/25 s.
    std::optional<double> framePeriodSeconds;
    // The posts the track passes (PassedPosts), worked out once per track; none: unknown.
    std::optional<std::vector<QString>> passedPosts;
};

constexpr double kFallbackFramePeriod = 0.04;

// One fixation per entry, in the order logged, with its end when End Fixation set one (none: one frame
// period). A line whose frame is no number starts at frame 0; a line whose data line (at its start or
// its end) is no record of the track has no distance there, and no speed.
FixationLog FixationLogOfEntries(const std::vector<LogEntry>& entries, const LogFixationsSource& source);

} // namespace rira
