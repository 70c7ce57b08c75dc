// The agreement between two scorings of the same drive (two analysts, logs A and B): which
// fixations both scored, how far apart their timing lies, whether they agree on which sign posts
// were looked at and at what distance, and the list of the places where they disagree.
//
// Definitions (every figure below is computed by CompareScorings and nowhere else):
//
// - Matching. Fixations of A and B are matched one to one, on the same sign post, with start frames
//   at most the tolerance apart (default 3 frames); the matching has the most pairs possible and,
//   among those, the smallest total offset (see MatchFixations). Fixations without a sign post are
//   matched among themselves. This is the event-based comparison of eye-movement coding: the number
//   and timing of events compared directly, which agreement of time samples hides.
// - Counts: fixations of A (n_A) and of B (n_B), matched pairs (m), only in A (n_A − m), only in B
//   (n_B − m). Event F1 = 2m / (n_A + n_B): the harmonic mean of the share of A's fixations that B
//   also scored and the share of B's that A also scored (the F-measure with β = 1, van Rijsbergen
//   1979, "Information Retrieval", ch. 7; the same number as Dice's 1945 coefficient of association).
//   It does not depend on which scoring is called A.
// - Onset offset of a matched pair: start frame of B − start frame of A. Reported over all pairs:
//   mean, sample standard deviation (divisor m − 1; none for fewer than 2 pairs) and the largest
//   absolute offset; in frames and, with the video's frame period T, in milliseconds (frames · T).
// - Where both fixations of a pair have an end: the duration difference, duration of B − duration
//   of A, a fixation from frame s to frame e lasting e − s + 1 frames (mean, sample standard
//   deviation, largest absolute); and the overlap, the intersection over union (Jaccard 1901) of the
//   two fixations' frame intervals [s, e + 1): 1 when they cover the same frames, 0 when disjoint
//   (mean and smallest).
// - Looked at. A scoring looked at a sign post when it has at least one fixation on it. Cohen's
//   kappa (see CohenKappa) for "looked at" by A and by B, over the sign posts the track passes
//   (within 200 m, see the glance measures) — or, when neither log's track could be read, over every
//   post of the sign-post table, and the result says which — with the 2×2 table it comes from.
// - First-look distance of a sign post (see the glance measures): per post for A and B and their
//   difference (B − A). ICC(2,1) (see IntraclassCorrelation21) of the first-look distances over the
//   sign posts both looked at and for which both have a distance, with the number of posts it rests
//   on.
// - Disagreements, in frame order: each fixation only in A and only in B; each matched pair whose
//   offset is more than half the tolerance (2·|offset| > tolerance); each sign post (of those kappa
//   is taken over) that one scoring looked at and the other did not, at the first look of the one
//   that did.
// - Candidate decisions. When both analysts scored by going through the eye tracker's fixations as
//   candidates (the same export), each decided some candidates: scored on a sign post, or rejected
//   (not on a sign). Over the candidates both decided, each decision is one category (one per sign
//   post, plus "rejected"), and Cohen's kappa for nominal categories (see CohenKappaNominal) gives
//   their agreement, with the counts decided by A, by B, by both, and decided alike. Candidates only
//   one analyst decided are counted, not judged. See CompareDecisions.
#pragma once

#include "measures/fixations.h"
#include "measures/glances.h"
#include "measures/matching.h"
#include "measures/reliability.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace rira {

struct AgreementOptions {
    std::int32_t toleranceFrames = kDefaultMatchToleranceFrames; // >= 0
    double glanceGapSeconds = kDefaultGlanceGapSeconds; // for the glance measures side by side
};

// Over which sign posts "looked at" is compared.
enum class KappaPosts {
    Passed, // the posts the track passes
    WholeTable, // every post of the table: the track could not be read
};

// One sign post, both scorings side by side.
struct SignAgreement {
    QString signPost; // two-character number
    bool inKappa = false; // among the posts kappa is taken over
    SignMeasures a;
    SignMeasures b;
    std::optional<double> firstLookDifferenceMetres; // B − A, when both have one
};

enum class DisagreementKind {
    OnlyInA,
    OnlyInB,
    OffsetBeyondHalfTolerance,
    LookedAtDiffers,
};

// One place where the scorings disagree. For a fixation only in one log only that side is filled;
// for "looked at" differs, the side that looked, at its first look.
struct Disagreement {
    DisagreementKind kind = DisagreementKind::OnlyInA;
    QString signPost;
    std::int64_t frame = 0; // where it is: A's start frame, else B's
    std::optional<std::size_t> indexA; // into A's fixations
    std::optional<std::size_t> indexB;
    std::optional<std::int64_t> frameA;
    std::optional<std::int64_t> frameB;
    std::optional<std::int32_t> recordA; // data line at the start
    std::optional<std::int32_t> recordB;
    std::optional<double> distanceA; // start distance to the post, metres
    std::optional<double> distanceB;
};

struct DecisionAgreement {
    std::size_t decidedA = 0;
    std::size_t decidedB = 0;
    std::size_t decidedBoth = 0;
    std::size_t decidedAlike = 0; // of those decided by both
    Figure kappa; // over the candidates both decided
};

struct Agreement {
    std::int32_t toleranceFrames = 0;
    std::optional<double> framePeriodSeconds; // of log A's video; none when A has no fixation

    std::size_t fixationsA = 0;
    std::size_t fixationsB = 0;
    Matching matching;
    Figure f1;

    Summary onsetOffsetFrames; // B − A of every matched pair
    Summary durationDifferenceFrames; // B − A of the matched pairs where both have ends
    Summary overlap; // intersection over union of the same pairs

    KappaPosts kappaPosts = KappaPosts::Passed;
    TwoByTwo lookedAt; // over the kappa posts
    Figure kappa;

    std::vector<SignAgreement> signs; // the table's posts in list order, then any other post scored
    Figure icc;
    std::size_t iccSigns = 0;
    Summary firstLookDifferenceMetres; // over the same posts as the ICC

    std::vector<Disagreement> disagreements; // in frame order
    // When both logs have the decisions of a candidates pass.
    std::optional<DecisionAgreement> decisions;
};

// Compares two scorings (see the definitions above). Neither log is changed. Logs CannotCompare
// refuses for their matching get no pairs and an F1 without a value that says why.
Agreement CompareScorings(const FixationLog& a, const FixationLog& b, const AgreementOptions& options = {});

// Why two logs cannot be compared, or "" when they can: a log has no fixation (a log of only its
// header), the videos differ (by file name; the folders may differ between two analysts' machines),
// a log's fixations are all without a sign post, or their fixations pile up too densely to be
// matched exactly (see MatchRefusal). `nameA` and `nameB` name the logs in the message.
QString CannotCompare(const FixationLog& a, const FixationLog& b, const QString& nameA, const QString& nameB,
    std::int32_t toleranceFrames = kDefaultMatchToleranceFrames);

// A note for logs of one video that were scored against different track files, or "".
QString CompareWarning(const FixationLog& a, const FixationLog& b);

// The agreement on candidate decisions (see the definitions above). A candidate listed twice in one
// list counts once, with its last decision.
DecisionAgreement CompareDecisions(const std::vector<CandidateCall>& a, const std::vector<CandidateCall>& b);

// A figure as a name and its text: a number, or "undefined" with the reason.
struct FigureLine {
    QString name;
    std::optional<QString> value; // none: undefined
    QString note; // why undefined; or a remark beside a value
};

// The figures in their printed order, names in snake_case: tolerance_frames, tolerance_ms,
// fixations_a, fixations_b, matched, only_a, only_b, f1, onset_offset_{mean,sd,max}_{frames,ms},
// pairs_with_ends, duration_difference_{mean,sd,max}_frames, overlap_mean, overlap_min, kappa_posts,
// kappa_signs, looked_at_both, looked_at_a_only, looked_at_b_only, looked_at_neither,
// kappa_looked_at, icc_first_look_distance, icc_signs, first_look_difference_mean_m,
// first_look_difference_sd_m.
std::vector<FigureLine> AgreementFigures(const Agreement& agreement);

// The decision figures in their printed order: decisions_a, decisions_b, decisions_both,
// decisions_alike, kappa_decisions.
std::vector<FigureLine> DecisionFigures(const DecisionAgreement& agreement);
// Every figure shown for one comparison: AgreementFigures, then DecisionFigures where both logs have
// decisions.
std::vector<FigureLine> AllFigures(const Agreement& agreement);

// How a disagreement is named in lists and files: "only in A", "only in B", "offset beyond half the
// tolerance", "looked at differs".
QString DisagreementKindText(DisagreementKind kind);

} // namespace rira
