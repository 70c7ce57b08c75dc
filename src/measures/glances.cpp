#include "measures/glances.h"

#include "geo/geodesy.h"
#include "geo/signposts.h"
#include "track/gpstime.h"
#include "track/tracktable.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace rira {

namespace {

    constexpr double kSecondsPerHour = 3600.0;
    constexpr double kMetresPerKilometre = 1000.0;
    constexpr std::int64_t kHalfDayMillis = kMillisPerDay / 2;

    // A glance being built while walking the fixations in time order.
    struct OpenGlance {
        Glance glance;
        bool open = false;
    };

    bool hasCoordinates(double lat, double lon)
    {
        return lat != 0.0 || lon != 0.0;
    }

    struct PostPlace {
        double latitude; // decimal degrees
        double longitude;
    };

    std::optional<PostPlace> placeOf(const SignPostTable& posts, const QString& post)
    {
        for (const std::string_view text : SignPostTable::listTexts()) {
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

} // namespace

double FixationStartSeconds(const Fixation& f)
{
    return static_cast<double>(f.startFrame) * f.framePeriodSeconds;
}

double FixationEndSeconds(const Fixation& f)
{
    // In double: e + 1 of the largest 64-bit frame number would overflow.
    const double last = static_cast<double>(f.endFrame.value_or(f.startFrame));
    return (last + 1.0) * f.framePeriodSeconds;
}

double FixationDurationSeconds(const Fixation& f)
{
    return FixationEndSeconds(f) - FixationStartSeconds(f);
}

std::vector<std::size_t> TimeOrder(const std::vector<Fixation>& fixations)
{
    std::vector<std::size_t> order(fixations.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    std::stable_sort(order.begin(), order.end(), [&fixations](std::size_t a, std::size_t b) {
        return FixationStartSeconds(fixations[a]) < FixationStartSeconds(fixations[b]);
    });
    return order;
}

DriveMeasures MeasureDrive(const FixationLog& log, const std::vector<QString>& posts, double glanceGapSeconds)
{
    const std::vector<Fixation>& fixations = log.fixations;
    const std::vector<std::size_t> order = TimeOrder(fixations);

    // The posts asked for, then the others the fixations name.
    std::vector<QString> allPosts = posts;
    std::set<QString> known(posts.begin(), posts.end());
    std::set<QString> others;
    for (const Fixation& f : fixations)
        if (!f.signPost.isEmpty() && !known.contains(f.signPost))
            others.insert(f.signPost);
    allPosts.insert(allPosts.end(), others.begin(), others.end());

    std::map<QString, std::size_t> rowOf;
    DriveMeasures drive;
    drive.signs.resize(allPosts.size());
    for (std::size_t i = 0; i < allPosts.size(); ++i) {
        rowOf.emplace(allPosts[i], i);
        drive.signs[i].signPost = allPosts[i];
    }

    // One walk in time order: a fixation continues its post's glance only when the fixation just
    // before it in time order was on the same post and it starts within the gap.
    std::vector<OpenGlance> open(allPosts.size());
    std::vector<std::size_t> earliest(allPosts.size(), fixations.size());
    std::vector<std::size_t> lastEnding(allPosts.size(), fixations.size());
    const QString* previousPost = nullptr;
    for (const std::size_t index : order) {
        const Fixation& f = fixations[index];
        const QString* post = &f.signPost;
        if (f.signPost.isEmpty()) {
            previousPost = post;
            continue;
        }
        const std::size_t row = rowOf.at(f.signPost);
        SignMeasures& sign = drive.signs[row];
        ++sign.fixations;
        if (!f.endFrame)
            ++sign.fixationsWithoutEnd;
        if (earliest[row] == fixations.size())
            earliest[row] = index;
        if (lastEnding[row] == fixations.size()) {
            lastEnding[row] = index;
        } else {
            // Of fixations ending together, the one logged last.
            const double end = FixationEndSeconds(f);
            const double lastEnd = FixationEndSeconds(fixations[lastEnding[row]]);
            if (end > lastEnd + kTimeTolerance
                || (end >= lastEnd - kTimeTolerance && index > lastEnding[row]))
                lastEnding[row] = index;
        }

        OpenGlance& current = open[row];
        const bool continues = current.open && previousPost && *previousPost == f.signPost
            && FixationStartSeconds(f) <= current.glance.endSeconds + glanceGapSeconds + kTimeTolerance;
        if (continues) {
            current.glance.fixations.push_back(index);
            current.glance.endSeconds = std::max(current.glance.endSeconds, FixationEndSeconds(f));
        } else {
            if (current.open)
                sign.glanceList.push_back(std::move(current.glance));
            current.glance = Glance { { index }, FixationStartSeconds(f), FixationEndSeconds(f) };
            current.open = true;
        }
        previousPost = post;
    }

    for (std::size_t row = 0; row < allPosts.size(); ++row) {
        SignMeasures& sign = drive.signs[row];
        if (open[row].open)
            sign.glanceList.push_back(std::move(open[row].glance));
        sign.lookedAt = sign.fixations > 0;
        sign.glances = static_cast<int>(sign.glanceList.size());
        if (sign.lookedAt) {
            const Fixation& first = fixations[earliest[row]];
            const Fixation& last = fixations[lastEnding[row]];
            sign.firstLookDistanceMetres = first.startDistanceMetres;
            sign.firstLookSpeedKmh = first.startSpeedKmh;
            sign.lastLookDistanceMetres = last.endFrame ? last.endDistanceMetres : last.startDistanceMetres;
        }
        for (const Glance& g : sign.glanceList) {
            const double duration = g.durationSeconds();
            sign.totalGlanceSeconds += duration;
            if (!sign.longestGlanceSeconds || duration > *sign.longestGlanceSeconds)
                sign.longestGlanceSeconds = duration;
            if (duration > kLongGlanceSeconds + kTimeTolerance)
                ++sign.glancesOverTwoSeconds;
        }
        if (sign.glances > 0)
            sign.meanGlanceSeconds = sign.totalGlanceSeconds / sign.glances;
        drive.totalSignSeconds += sign.totalGlanceSeconds;
    }

    if (log.trackRead) {
        const std::set<QString> passed(log.passedPosts.begin(), log.passedPosts.end());
        int count = 0;
        int looked = 0;
        for (SignMeasures& sign : drive.signs) {
            sign.passed = passed.contains(sign.signPost);
            if (*sign.passed) {
                ++count;
                if (sign.lookedAt)
                    ++looked;
            }
        }
        drive.postsPassed = count;
        drive.passedPostsLookedAt = looked;
    }
    return drive;
}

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

std::optional<double> DistanceToPost(
    const TrackTable& track, std::int32_t line, const SignPostTable& posts, const QString& post)
{
    if (line < 1 || line > track.count())
        return std::nullopt;
    const std::optional<PostPlace> place = placeOf(posts, post);
    if (!place)
        return std::nullopt;
    return GreatCircleDistance(DdmmToDegrees(track.latitude(line)), DdmmToDegrees(track.longitude(line)),
        place->latitude, place->longitude);
}

std::vector<QString> PassedPosts(const TrackTable& track, const SignPostTable& posts)
{
    std::vector<QString> passed;
    const std::int32_t count = track.count();
    std::vector<double> lats(static_cast<std::size_t>(count));
    std::vector<double> lons(static_cast<std::size_t>(count));
    for (std::int32_t line = 1; line <= count; ++line) {
        lats[static_cast<std::size_t>(line - 1)] = DdmmToDegrees(track.latitude(line));
        lons[static_cast<std::size_t>(line - 1)] = DdmmToDegrees(track.longitude(line));
    }
    for (const QString& post : SignPostNumbers()) {
        const std::optional<PostPlace> place = placeOf(posts, post);
        if (!place)
            continue;
        for (std::size_t i = 0; i < lats.size(); ++i) {
            if (GreatCircleDistance(lats[i], lons[i], place->latitude, place->longitude)
                <= kPassingDistanceMetres) {
                passed.push_back(post);
                break;
            }
        }
    }
    return passed;
}

std::optional<double> SpeedAtRecord(const TrackTable& track, std::int32_t line)
{
    const std::int32_t count = track.count();
    if (line < 1 || line > count || count < 2)
        return std::nullopt;
    const std::int32_t before = std::max(1, line - 1);
    const std::int32_t after = std::min(count, line + 1);
    const std::int32_t t0 = track.gpsTimeOfDay(before);
    const std::int32_t t1 = track.gpsTimeOfDay(after);
    if (t0 == kNoGpsTime || t1 == kNoGpsTime)
        return std::nullopt;
    std::int64_t millis = static_cast<std::int64_t>(t1) - t0;
    // A drive past midnight: the later record's time of day is smaller by more than half a day.
    if (millis < -kHalfDayMillis)
        millis += kMillisPerDay;
    if (millis <= 0)
        return std::nullopt;
    const double metres
        = GreatCircleDistance(DdmmToDegrees(track.latitude(before)), DdmmToDegrees(track.longitude(before)),
            DdmmToDegrees(track.latitude(after)), DdmmToDegrees(track.longitude(after)));
    const double seconds = static_cast<double>(millis) / kMillisPerSecond;
    return metres / seconds * kSecondsPerHour / kMetresPerKilometre;
}

} // namespace rira
