/*
 * Turns the logged lines of a scoring session into a FixationLog from which the glance measures
 * can be computed. FixationLogOfEntries first settles what all lines share, the places of the
 * posts and one frame period, then makes one fixation per line. A distance or speed kept on the
 * line wins over one worked out from the loaded track. A distance or speed that can be had neither
 * way stays empty.
 */
#include "measures/logfixations.h"

#include "geo/geodesy.h"
#include "geo/signposts.h"
#include "measures/glances.h"
#include "track/tracktable.h"

#include <map>

namespace rira {

namespace {

    struct Place {
        double latitude;
        double longitude;
    };

    // The posts with coordinates, by number, in decimal degrees: looked up once per change of the log.
    std::map<QString, Place> placesOf(const SignPostTable& posts)
    {
        std::map<QString, Place> places;
        for (const std::string_view text : SignPostTable::listTexts()) {
            const std::optional<int> slot = SignPostTable::slotOf(text);
            if (!slot)
                continue;
            const double lat = posts.dblSignPostLat[static_cast<std::size_t>(*slot)];
            const double lon = posts.dblSignPostLong[static_cast<std::size_t>(*slot)];
            // Only a pair of zeros counts as having no coordinates; a post with one zero
            // coordinate still gets a place. A post left out here is simply not found later, and
            // its fixations get no computed distance.
            if (lat == 0.0 && lon == 0.0)
                continue;
            // The key goes through SignPostNumber, as the fixation's own post does, so that the
            // later lookups match.
            places.emplace(
                SignPostNumber(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))),
                Place { DdmmToDegrees(lat), DdmmToDegrees(lon) });
        }
        return places;
    }

    // A positive given period wins. Otherwise the period is the slope between the lowest and the
    // highest usable frame: frame 100 at 4.0 s and frame 400 at 14.0 s give 10.0 / 300 = 0.0333 s.
    // The widest span is used because rounding in the logged times then weighs least.
    double periodOf(const std::vector<LogEntry>& entries, std::optional<double> given)
    {
        if (given && *given > 0.0)
            return *given;
        const LogEntry* earliest = nullptr;
        const LogEntry* latest = nullptr;
        qint64 first = 0;
        qint64 last = 0;
        for (const LogEntry& e : entries) {
            bool ok = false;
            const qint64 frame = e.videoFrame.trimmed().toLongLong(&ok);
            if (!ok || !e.videoTimeSeconds)
                continue;
            if (!earliest || frame < first) {
                earliest = &e;
                first = frame;
            }
            if (!latest || frame > last) {
                latest = &e;
                last = frame;
            }
        }
        // Two different frames are needed, or the division would be by zero. Times that do not
        // rise with the frames fail the check on the period and lead to the fallback.
        if (earliest && latest && last > first) {
            const double period = (*latest->videoTimeSeconds - *earliest->videoTimeSeconds)
                / static_cast<double>(last - first);
            if (period > 0.0)
                return period;
        }
        return kFallbackFramePeriod;
    }

} // namespace

FixationLog FixationLogOfEntries(const std::vector<LogEntry>& entries, const LogFixationsSource& source)
{
    FixationLog log;
    log.videoFile = source.videoFile;
    log.dataFile = source.dataFile;
    // An empty list still means the track was read and passes no post; only an absent list means
    // that this is unknown.
    log.trackRead = source.passedPosts.has_value();
    if (source.passedPosts)
        log.passedPosts = *source.passedPosts;
    const std::map<QString, Place> places
        = source.posts ? placesOf(*source.posts) : std::map<QString, Place> {};
    // One period serves the whole log, so that the times of all its fixations lie on one scale.
    const double period = periodOf(entries, source.framePeriodSeconds);
    const TrackTable* track = source.track;

    log.fixations.reserve(entries.size());
    for (const LogEntry& e : entries) {
        Fixation f;
        f.signPost = SignPostNumber(e.signPost);
        f.fixation = e.fixation.trimmed();
        f.startFrame = e.videoFrame.trimmed().toLongLong();
        f.framePeriodSeconds = period;
        bool isLine = false;
        const int line = e.dataLine.trimmed().toInt(&isLine);
        if (isLine)
            f.startDataLine = line;
        // The values worked out when the line was logged (and ended) are the line's own, kept in the
        // journal and the CSV; a line from a journal written before they were kept has them worked
        // out here, as Log Data does.
        if (e.startDistanceMetres || e.startSpeedKmh) {
            // Both are copied even when one is empty, so a line's kept values are not mixed with
            // values from the track now loaded.
            f.startDistanceMetres = e.startDistanceMetres;
            f.startSpeedKmh = e.startSpeedKmh;
        } else if (track && isLine && line >= 1 && line <= track->count()) {
            const auto place = places.find(f.signPost);
            if (place != places.end())
                f.startDistanceMetres = GreatCircleDistance(DdmmToDegrees(track->latitude(line)),
                    DdmmToDegrees(track->longitude(line)), place->second.latitude, place->second.longitude);
            // The speed needs no place, so a post without coordinates still gets one.
            f.startSpeedKmh = SpeedAtRecord(*track, line);
        }
        // The end, once End Fixation set it: its record's distance worked out as the start's.
        f.endFrame = e.endFrame;
        f.endDataLine = e.endDataLine;
        // Decided apart from the start: a line may have a kept start distance and an end distance
        // worked out here.
        if (e.endDistanceMetres) {
            f.endDistanceMetres = e.endDistanceMetres;
        } else if (track && e.endDataLine && *e.endDataLine >= 1 && *e.endDataLine <= track->count()) {
            const auto place = places.find(f.signPost);
            if (place != places.end())
                f.endDistanceMetres = GreatCircleDistance(DdmmToDegrees(track->latitude(*e.endDataLine)),
                    DdmmToDegrees(track->longitude(*e.endDataLine)), place->second.latitude,
                    place->second.longitude);
        }
        // No entry is skipped, so fixation i of the log is entry i, and the indexes held by
        // glances and bars lead back to the logged line.
        log.fixations.push_back(std::move(f));
    }
    return log;
}

} // namespace rira
