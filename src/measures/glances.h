// Measures of a driver's visual behaviour towards the sign posts of a drive, computed from its scored
// fixations. Each measure is defined here, once; the sign report window, its CSV export and
// `riradurid report` all take their numbers from these functions.
//
// Terms follow ISO 15007-1:2014 (Road vehicles — Measurement of driver visual behaviour with respect
// to transport information and control systems): glance duration, glance frequency (number of
// glances), total glance time and the count of glances longer than 2 s are that standard's measures.
// What is timed here is the dwell time, not quite the standard's glance: the standard times a glance
// from the moment the gaze starts to move towards the area of interest (here one sign post), so that
// it includes the transition into it, while a hand-scored fixation starts when the gaze has arrived.
// A glance here is therefore the standard's glance less its transition (dwell time = glance duration −
// transition time). The names keep the standard's words (glance, total_glance_s, ...), since the
// scripts that read the study table use them. Where the saccades before the fixations are known (from
// an eye tracker's export), their durations could be added as an option; the default stays the dwell
// time of the scored fixations. First- and last-look distance are the distance-based measures used in
// studies of sign legibility and conspicuity.
//
// Definitions:
//
// - Time. A fixation logged from video frame s to frame e covers the frame periods of frames s..e:
//   it starts at s·T and ends at (e + 1)·T, where T is the frame period, and so lasts (e − s + 1)·T.
//   A fixation without an end lasts one frame period (its end is (s + 1)·T). Two times less than
//   kTimeTolerance apart count as equal, so that rounding in T never turns an exact 2 s into more.
// - Order. The fixations of a drive are put in time order by their start; fixations that start
//   together keep the order they were logged in.
// - Glance. A glance on a sign post is a maximal run of fixations on that post, consecutive in the
//   time order, where each fixation starts no later than the glance gap (default 300 ms) after the end
//   of the glance so far (the latest end of its fixations). Any fixation between two fixations on the
//   post — on another post or on no post — ends the glance, since the gaze left the post. A glance lasts
//   from the start of its first fixation to the latest end of its fixations (not the end of the one
//   that starts last), gaps included: a fixation nested inside a longer one neither ends the glance
//   nor shortens it (frames 0–100, 10–20 and 40–45 at 30 frames per second are one glance of 101/30 s).
// - Per sign post: looked at when at least one fixation is on it; the number of its fixations and
//   of its glances; the first-look distance, the start distance of its earliest fixation; the
//   last-look distance, the end distance of the fixation that ends last (its start distance when it has
//   no end; of fixations ending together, the one logged last); the speed at the first look, the start
//   speed of the earliest fixation; the total glance time, the sum of its glances' durations; the mean
//   glance duration (total over number of glances) and the longest glance; the number of glances longer
//   than 2 s; and the number of its fixations without an end. A measure without a value is empty: a
//   post never looked at has no distances, no speed and no mean or longest glance (its total glance
//   time is 0); a distance or speed that was not recorded stays empty, never 0.
// - Passed. The track passes a sign post when at least one of its records lies within 200 m of the
//   post (great-circle distance). A post without coordinates is never passed.
// - Per drive: the number of sign posts the track passes, how many of those were looked at, and the
//   total time on signs, the sum of the total glance times of every post.
// - Speed at a record: see track/kinematics.h.
#pragma once

#include "measures/fixations.h"
#include "track/kinematics.h"
#include "track/postdistance.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rira {

struct SignPostTable;
struct TrackTable;

constexpr double kDefaultGlanceGapSeconds = 0.3;
constexpr double kLongGlanceSeconds = 2.0;
constexpr double kPassingDistanceMetres = 200.0;
constexpr double kTimeTolerance = 1e-6; // seconds

// Start and end of a fixation in seconds of the video (see Time above).
double FixationStartSeconds(const Fixation& fixation);
double FixationEndSeconds(const Fixation& fixation);
double FixationDurationSeconds(const Fixation& fixation);

// One glance: the fixations it is made of (indexes into the log's fixations, in time order).
struct Glance {
    std::vector<std::size_t> fixations;
    double startSeconds = 0.0;
    double endSeconds = 0.0;

    double durationSeconds() const { return endSeconds - startSeconds; }
};

struct SignMeasures {
    QString signPost; // two-character number
    std::optional<bool> passed; // empty when the track could not be read
    bool lookedAt = false;
    int fixations = 0;
    int glances = 0;
    std::optional<double> firstLookDistanceMetres;
    std::optional<double> lastLookDistanceMetres;
    std::optional<double> firstLookSpeedKmh;
    double totalGlanceSeconds = 0.0;
    std::optional<double> meanGlanceSeconds;
    std::optional<double> longestGlanceSeconds;
    int glancesOverTwoSeconds = 0;
    int fixationsWithoutEnd = 0;
    std::vector<Glance> glanceList; // in time order
};

struct DriveMeasures {
    std::vector<SignMeasures> signs; // one per post, in the order asked for
    std::optional<int> postsPassed; // empty when the track could not be read
    std::optional<int> passedPostsLookedAt;
    double totalSignSeconds = 0.0;
};

// The indexes of `fixations` in time order (see Order above).
std::vector<std::size_t> TimeOrder(const std::vector<Fixation>& fixations);

// The measures of every post in `posts` (two-character numbers), in that order, followed by any other
// post the fixations name, in ascending order. `glanceGapSeconds` >= 0.
DriveMeasures MeasureDrive(const FixationLog& log, const std::vector<QString>& posts,
    double glanceGapSeconds = kDefaultGlanceGapSeconds);

// The posts of the table that the track passes (see Passed above), in list order.
std::vector<QString> PassedPosts(const TrackTable& track, const SignPostTable& posts);

} // namespace rira
