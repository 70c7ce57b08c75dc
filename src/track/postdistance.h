// Where the sign posts stand as seen from the track: the posts' numbers, their places and the
// great-circle distance from a record to a post, as the Distance button measures it.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace rira {

struct SignPostTable;
struct TrackTable;

// The two-character numbers of the table's posts, in list order ("01", "02", ... "19").
std::vector<QString> SignPostNumbers();

// The two-character number of a list text ("04 - State" is "04"); "" for "".
QString SignPostNumber(const QString& listText);

// A post's place in decimal degrees.
struct PostPlace {
    double latitude;
    double longitude;
};

// The place of the post of list text number `post`; empty when the table has no such post or it has
// no coordinates (both 0).
std::optional<PostPlace> PostPlaceOf(const SignPostTable& posts, const QString& post);

// The great-circle distance in metres from record `line` (1-based) of `track` to the post of list
// text number `post`; empty when the line is not a record of the track, or the post is not in the
// table or has no coordinates.
std::optional<double> DistanceToPost(
    const TrackTable& track, std::int32_t line, const SignPostTable& posts, const QString& post);

} // namespace rira
