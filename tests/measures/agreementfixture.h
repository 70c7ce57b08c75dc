// Two scorings of one drive, used by the comparison's tests; each figure of them is worked out by hand
// in agreementtest.cpp.
#pragma once

#include "measures/fixations.h"

#include <optional>
#include <vector>

namespace rira::test {

inline constexpr double kPeriod = 0.04; // 25 frames a second

inline Fixation fixation(const char* post, std::int64_t start, std::optional<std::int64_t> end = std::nullopt,
    std::optional<double> distance = std::nullopt)
{
    Fixation f;
    f.signPost = QString::fromLatin1(post);
    f.fixation = QStringLiteral("1");
    f.startFrame = start;
    f.endFrame = end;
    f.startDataLine = static_cast<std::int32_t>(start / 3 + 1);
    f.startDistanceMetres = distance;
    f.framePeriodSeconds = kPeriod;
    return f;
}

inline FixationLog log(std::vector<Fixation> fixations, bool trackRead = true)
{
    FixationLog l;
    l.videoFile = QStringLiteral("/data/drive07.avi");
    l.dataFile = QStringLiteral("/data/drive07.DAT");
    l.fixations = std::move(fixations);
    l.trackRead = trackRead;
    if (trackRead)
        l.passedPosts
            = { QStringLiteral("04"), QStringLiteral("05"), QStringLiteral("06"), QStringLiteral("07") };
    return l;
}

// Two scorings of one drive, each figure worked out by hand in the comments.
//   A: 04 @100–109 (150 m), 04 @130–135 (120 m), 05 @200 (90 m, no end), no post @300
//   B: 04 @102–110 (145 m), 05 @199–205 (100 m), 05 @250, no post @303, 06 @400
// Tolerance 3: pairs A0–B0 (+2), A2–B1 (−1), A3–B3 (+3); only in A: A1; only in B: B2, B4.
inline FixationLog scoringA(bool trackRead = true)
{
    return log({ fixation("04", 100, 109, 150.0), fixation("04", 130, 135, 120.0),
                   fixation("05", 200, {}, 90.0), fixation("", 300) },
        trackRead);
}
inline FixationLog scoringB(bool trackRead = true)
{
    return log({ fixation("04", 102, 110, 145.0), fixation("05", 199, 205, 100.0), fixation("05", 250),
                   fixation("", 303), fixation("06", 400, 404, 60.0) },
        trackRead);
}

} // namespace rira::test
