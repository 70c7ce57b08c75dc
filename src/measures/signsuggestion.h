// The sign post a fixation is most likely on, suggested from the track: what the car is driving
// towards when the fixation starts.
//
// Definition. For the record shown at a fixation's start (record L), a sign post qualifies when it
// has coordinates, lies within kSuggestionRadiusMetres of record L (great-circle distance, as the
// Distance button measures it) and the car is approaching it: at the first later record whose
// position differs from record L's (within the next kApproachLookAheadRecords records), the distance
// to the post is smaller than at record L. A car standing still, or record L being the track's last
// moving record, approaches nothing. The qualifying posts are listed nearest first; the first is the
// suggestion, and there is none when no post qualifies.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace rira {

struct SignPostTable;
struct TrackTable;

inline constexpr double kSuggestionRadiusMetres = 200.0;
inline constexpr std::int32_t kApproachLookAheadRecords = 30;

struct SuggestedPost {
    QString post; // the list text's number, "04"
    double distanceMetres = 0; // from record L
};

// The qualifying posts for record `line` (1-based) of `track`, nearest first; empty when the line is
// not a record of the track or no post qualifies.
std::vector<SuggestedPost> SuggestedPosts(
    const TrackTable& track, std::int32_t line, const SignPostTable& posts);

} // namespace rira
