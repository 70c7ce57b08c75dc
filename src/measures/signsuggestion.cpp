/*
 * Measures each numbered post twice, from the given record and from the first later record at
 * another position, and keeps the posts that are nearer the second time. A line outside the track
 * or a car that does not move ends the search before a post is measured.
 */
#include "signsuggestion.h"

#include "measures/glances.h"
#include "track/tracktable.h"

#include <algorithm>

namespace rira {

std::vector<SuggestedPost> SuggestedPosts(
    const TrackTable& track, std::int32_t line, const SignPostTable& posts)
{
    std::vector<SuggestedPost> found;
    if (line < 1 || line > track.count())
        return found;
    // The first later record that moved: the one the direction of travel is read from.
    std::int32_t next = 0;
    const std::int32_t last
        = std::min<std::int64_t>(track.count(), std::int64_t { line } + kApproachLookAheadRecords);
    for (std::int32_t l = line + 1; l <= last; ++l) {
        if (track.latitude(l) != track.latitude(line) || track.longitude(l) != track.longitude(line)) {
            next = l;
            break;
        }
    }
    if (next == 0)
        return found;
    for (const QString& post : SignPostNumbers()) {
        const std::optional<double> here = DistanceToPost(track, line, posts, post);
        if (!here || *here > kSuggestionRadiusMetres)
            continue;
        const std::optional<double> then = DistanceToPost(track, next, posts, post);
        if (then && *then < *here)
            found.push_back({ post, *here });
    }
    // Stable, so posts at equal distances keep the order of SignPostNumbers().
    std::stable_sort(found.begin(), found.end(),
        [](const SuggestedPost& a, const SuggestedPost& b) { return a.distanceMetres < b.distanceMetres; });
    return found;
}

} // namespace rira
