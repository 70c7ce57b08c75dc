/*
 * Finds a sign post by the first two characters of its list text and measures how far a track
 * record lies from it. DistanceToPost relies on PostPlaceOf, which turns the matching text into a
 * slot and reads that slot's coordinates. An empty result at either stage is passed on to the
 * caller.
 */
#include "track/postdistance.h"

#include "geo/geodesy.h"
#include "geo/signposts.h"
#include "track/tracktable.h"

namespace rira {

namespace {

    bool hasCoordinates(double lat, double lon)
    {
        // One zero is still a place: (0, 1030) counts, only (0, 0) does not.
        return lat != 0.0 || lon != 0.0;
    }

} // namespace

QString SignPostNumber(const QString& listText)
{
    return listText.left(2);
}

std::vector<QString> SignPostNumbers()
{
    std::vector<QString> numbers;
    for (const std::string_view text : SignPostTable::listTexts())
        numbers.push_back(
            SignPostNumber(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
    return numbers;
}

std::optional<PostPlace> PostPlaceOf(const SignPostTable& posts, const QString& post)
{
    for (const std::string_view text : SignPostTable::listTexts()) {
        // The whole number must match, so "4" does not find "04"; the first match decides the
        // result.
        if (SignPostNumber(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) != post)
            continue;
        const std::optional<int> slot = SignPostTable::slotOf(text);
        if (!slot)
            return std::nullopt;
        const auto index = static_cast<std::size_t>(*slot);
        const double lat = posts.dblSignPostLat[index];
        const double lon = posts.dblSignPostLong[index];
        if (!hasCoordinates(lat, lon))
            return std::nullopt;
        return PostPlace { DdmmToDegrees(lat), DdmmToDegrees(lon) };
    }
    return std::nullopt;
}

std::optional<double> DistanceToPost(
    const TrackTable& track, std::int32_t line, const SignPostTable& posts, const QString& post)
{
    if (line < 1 || line > track.count())
        return std::nullopt;
    const std::optional<PostPlace> place = PostPlaceOf(posts, post);
    if (!place)
        return std::nullopt;
    return GreatCircleDistance(DdmmToDegrees(track.latitude(line)), DdmmToDegrees(track.longitude(line)),
        place->latitude, place->longitude);
}

} // namespace rira
