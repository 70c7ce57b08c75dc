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

    // A glance being built while walking the fixations in time order.
    struct OpenGlance {
        Glance glance;
        bool open = false;
    };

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
        const std::optional<PostPlace> place = PostPlaceOf(posts, post);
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

} // namespace rira
