// The scored fixations of one drive as plain values: what the measures of visual behaviour are
// computed from, whether they were read from a CSV log or taken from the window's logged lines.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace rira {

// One logged line: a fixation on a sign post, from the start of its first frame to the end of its
// last. Frame numbers are those of the video; a value that is not known (no distance because the
// post or the record had no coordinates, no end set, no speed because the GPS times did not read)
// is empty, never zero.
struct Fixation {
    QString signPost; // the post's two-character number ("04"); "" when no post was chosen
    QString fixation; // the fixation text as logged ("3")
    std::int64_t startFrame = 0;
    std::optional<std::int64_t> endFrame; // the last frame of the fixation; none: one frame long
    std::optional<std::int32_t> startDataLine; // the track record shown at the start
    std::optional<std::int32_t> endDataLine; // ... and at the end
    std::optional<double> startDistanceMetres; // from the record at the start to the post
    std::optional<double> endDistanceMetres; // from the record at the end to the post
    std::optional<double> startSpeedKmh; // the vehicle's speed at the record at the start
    double framePeriodSeconds = 0.0; // seconds per video frame (1 / frames per second); > 0

    friend bool operator==(const Fixation&, const Fixation&) = default;
};

// The scored fixations of one drive, in the order they were logged.
// One analyst's decision on one candidate of a candidates pass (the eye tracker's fixations offered
// one by one): the post's number text ("04") it was scored on, or kRejectedDecision.
inline const QString kRejectedDecision = QStringLiteral("rejected");
struct CandidateCall {
    QString candidateId;
    QString category;

    friend bool operator==(const CandidateCall&, const CandidateCall&) = default;
};

struct FixationLog {
    QString videoFile;
    QString dataFile;
    std::vector<Fixation> fixations;
    // Whether the drive's track could be read; when not, which posts it passes is unknown.
    bool trackRead = false;
    // The two-character numbers of the sign posts the track passes (see SignPostPassed), in the
    // sign-post table's order; meaningful only when trackRead.
    std::vector<QString> passedPosts;
    // The decisions of a candidates pass, when the log was scored by one (none: no such record).
    std::optional<std::vector<CandidateCall>> decisions;

    friend bool operator==(const FixationLog&, const FixationLog&) = default;
};

} // namespace rira
