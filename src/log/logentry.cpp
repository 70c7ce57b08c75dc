/*
 * Turns the texts and state gathered when a fixation is logged into typed values, and does the
 * same for the fixation's end. MakeLogEntry and MakeLogEnd both pass the data line's text through
 * recordOf and look into the track only when it names a record, so no track or an unreadable
 * number leaves those fields empty. MakeLogEnd changes nothing in the entry: its result takes
 * effect when it is given to SetEnd. CheckLogEntry is a separate test that the making of an entry
 * does not run.
 */
#include "log/logentry.h"

#include "geo/geodesy.h"
#include "track/kinematics.h"
#include "track/numbertext.h"
#include "track/postdistance.h"
#include "track/tracktable.h"

namespace rira {

namespace {

    // "0243.61 m" as the Distance button writes it; a bare number is read too.
    std::optional<double> metresOf(const QString& distance, DecimalSeparator decimalSeparator)
    {
        // Trimming comes first, or a trailing space would hide the unit from the test below.
        QString number = distance.trimmed();
        if (number.endsWith(QLatin1Char('m')))
            number.chop(1);
        // Blank text, or a lone "m", gives no value, which keeps "no distance" apart from a
        // distance of zero.
        if (number.trimmed().isEmpty())
            return std::nullopt;
        return textToDouble(number.toStdString(), decimalSeparator);
    }

    // The record of `track` a data line's text names; none when it names none.
    std::optional<std::int32_t> recordOf(
        const TrackTable* track, const QString& dataLine, DecimalSeparator decimalSeparator)
    {
        const auto line = textToInt32(dataLine.toStdString(), decimalSeparator);
        // Records count from 1: with 500 of them, 1 and 500 pass while 0 and 501 give none. A
        // value returned from here also tells the callers that the track is not null, and they use
        // it without a test of their own.
        if (!track || !line || *line < 1 || *line > track->count())
            return std::nullopt;
        return line;
    }

} // namespace

LogEntry MakeLogEntry(const LogEntrySource& source)
{
    const LogLineFields& f = source.fields;
    LogEntry entry;
    entry.signPost = f.signPost;
    entry.fixation = f.fixation;
    entry.distanceMetres = metresOf(f.distance, source.decimalSeparator);
    entry.videoFrame = f.videoFrame;
    entry.videoTimeSeconds = source.videoTimeSeconds;
    entry.dataLine = f.dataLine;
    entry.memo = f.memo;
    entry.videoFile = source.videoFile;
    entry.dataFile = source.dataFile;
    entry.loggedAt = source.loggedAt;

    const std::optional<std::int32_t> line = recordOf(source.track, f.dataLine, source.decimalSeparator);
    if (line) {
        const std::string_view time = gpsTimeText(source.track->gpsTime(*line));
        entry.realLine = source.track->realLine(*line);
        // A string view need not end in a zero, so its length is passed along.
        entry.gpsTime = QString::fromLatin1(time.data(), static_cast<qsizetype>(time.size())).trimmed();
        entry.latitude = DdmmToDegrees(source.track->latitude(*line));
        entry.longitude = DdmmToDegrees(source.track->longitude(*line));
        // The distance needs the post table as well as the record. The speed needs the track alone
        // and is worked out even without posts.
        if (source.signPosts)
            entry.startDistanceMetres
                = DistanceToPost(*source.track, *line, *source.signPosts, SignPostNumber(f.signPost));
        entry.startSpeedKmh = SpeedAtRecord(*source.track, *line);
    }
    entry.framePeriodSeconds = source.framePeriodSeconds;
    return entry;
}

LogEnd EndOf(const LogEntry& entry)
{
    // Filled by position, in the order LogEnd declares its members. The time and the distance have
    // the same type, so swapping them would still compile.
    return { entry.endFrame, entry.endVideoTimeSeconds, entry.endDataLine, entry.endDistanceMetres };
}

// Overwrites all four parts, so an empty LogEnd takes the end away.
void SetEnd(LogEntry& entry, const LogEnd& end)
{
    entry.endFrame = end.frame;
    entry.endVideoTimeSeconds = end.videoTimeSeconds;
    entry.endDataLine = end.dataLine;
    entry.endDistanceMetres = end.distanceMetres;
}

LogEnd MakeLogEnd(const LogEntry& entry, const LogEndSource& source)
{
    LogEnd end;
    end.frame = source.frame;
    end.videoTimeSeconds = source.videoTimeSeconds;
    end.dataLine = recordOf(source.track, source.dataLine, source.decimalSeparator);
    if (end.dataLine && source.signPosts)
        end.distanceMetres
            = DistanceToPost(*source.track, *end.dataLine, *source.signPosts, SignPostNumber(entry.signPost));
    return end;
}

QString CheckLogEntry(const LogEntry& entry)
{
    // Both limits are allowed: 9007199254740992 passes, 9007199254740993 does not, being the first
    // whole number a double cannot hold.
    const auto outside
        = [](std::int64_t frame) { return frame < -kLargestExactFrame || frame > kLargestExactFrame; };
    bool isNumber = false;
    // The start frame is kept as text, so it is parsed here; a blank or other text that is no
    // number is not held against the entry.
    const qlonglong start = entry.videoFrame.trimmed().toLongLong(&isNumber);
    if (isNumber && outside(start))
        return QStringLiteral("video_frame: %1 lies outside the frame numbers a log keeps (-%2 to %2)")
            .arg(start)
            .arg(kLargestExactFrame);
    if (entry.endFrame && outside(*entry.endFrame))
        return QStringLiteral("end_frame: %1 lies outside the frame numbers a log keeps (-%2 to %2)")
            .arg(*entry.endFrame)
            .arg(kLargestExactFrame);
    return {};
}

QString IsoTimeWithOffset(const QDateTime& time)
{
    // Qt writes no offset for a plain local time. Converting to a fixed offset equal to the
    // current one keeps the clock reading and makes the offset appear in the text.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace rira
