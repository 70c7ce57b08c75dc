// One-to-one matching of two analysts' fixations of the same drive, by sign post and start frame.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace rira {

// Start frames of two matched fixations may differ by this many frames unless the user sets another
// tolerance.
inline constexpr std::int32_t kDefaultMatchToleranceFrames = 3;

// What matching looks at of a scored fixation.
struct MatchItem {
    QString signPost; // the sign post's key; "" for a line without a sign post
    std::int64_t startFrame = 0;
};

// A matched pair, as indices into the two lists given.
struct MatchedPair {
    std::size_t a = 0;
    std::size_t b = 0;

    friend bool operator==(const MatchedPair&, const MatchedPair&) = default;
};

struct Matching {
    std::vector<MatchedPair> pairs; // in order of A's start frame
    std::vector<std::size_t> onlyA; // indices into A, ascending
    std::vector<std::size_t> onlyB; // indices into B, ascending
};

// Event matching of fixations (one event of A to at most one of B):
// - A fixation of A and one of B *can match* when they carry the same sign post (lines without a
//   sign post are one more group, compared among themselves) and their start frames differ by at
//   most `toleranceFrames`.
// - The matching is one to one and maximal in size (no other one-to-one matching of those pairs
//   has more pairs); among the maximal ones it is one whose total |start B - start A| is smallest.
//   Ties between matchings of equal size and total offset are broken the same way every time.
// - Method (exact, not greedy): a matching with crossed pairs (a1 < a2 matched to b1 > b2) can be
//   uncrossed to a1-b2, a2-b1 without leaving the tolerance and without a larger total offset
//   (|x - y| is convex), so an optimal matching exists that keeps frame order. Per sign post the
//   fixations are cut where the two logs together leave a gap of more than the tolerance (no pair
//   can span it), and each piece is solved by dynamic programming over order-keeping matchings,
//   maximising (pairs, -total offset) lexicographically, as for the alignment of two sequences
//   (Needleman & Wunsch 1970). Only the cells where a pair can be made are kept: for each fixation
//   of A, the fixations of B whose starts lie within the tolerance of its start, plus one (a band
//   along the diagonal, Ukkonen 1985), one byte each. Memory and time grow with the number of
//   pairs that can be made, which for fixations that do not pile up on the same frames is linear
//   in the log.
// - A piece whose band would need more than kMaxMatchCells cells (thousands of fixations of one
//   post within the tolerance of each other) is not matched: MatchRefusal says so.
// A negative tolerance is taken as 0. Frame numbers may be any 64-bit values; no difference
// overflows.
inline constexpr std::size_t kMaxMatchCells = std::size_t { 1 } << 26;

// Why the fixations cannot be matched exactly within kMaxMatchCells (naming the sign post and
// frame of the densest piece), or "" when they can.
QString MatchRefusal(
    const std::vector<MatchItem>& a, const std::vector<MatchItem>& b, std::int32_t toleranceFrames);

// The matching (see above); none exactly when MatchRefusal is not "".
std::optional<Matching> MatchFixations(
    const std::vector<MatchItem>& a, const std::vector<MatchItem>& b, std::int32_t toleranceFrames);

} // namespace rira
