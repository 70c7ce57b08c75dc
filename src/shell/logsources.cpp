/*
 * Gathers what a log line is made from out of the viewer's state, the player and the texts on the
 * window. LogDataSource and EndFixationSource each parse a frame number and ask the player for its
 * time, which stays empty when the text gives no number. Both pass on pointers to tables inside
 * the context's state, so a source must not be used after that state is gone. DistanceText stands
 * apart and needs only a track record and a post.
 */
#include "logsources.h"

#include "frametime.h"
#include "geo/geodesy.h"
#include "log/loggedname.h"
#include "textread.h"
#include "video/mediaplayer.h"
#include "viewerstate.h"

namespace rira {

LogEntrySource LogDataSource(
    const LogSourceContext& context, const LogLineFields& fields, const QDateTime& at)
{
    const ViewerState& state = context.state;
    const MediaPlayer& player = context.player;
    const auto frame = readInt32(fields.videoFrame, context.separator);
    LogEntrySource source;
    source.fields = fields;
    // A file opened through a stand-in link is logged under its own name.
    source.videoFile = LoggedFileName(state.strVideoFile);
    source.dataFile = LoggedFileName(state.strDataFile);
    source.videoTimeSeconds = frame ? player.FrameTime(*frame) : std::nullopt;
    source.track = &state.trackTable;
    source.decimalSeparator = context.separator;
    source.loggedAt = at;
    source.signPosts = &state.signPostTable;
    source.framePeriodSeconds
        = framePeriodOf(state.lngVideoFrames, [&player](std::int32_t f) { return player.FrameTime(f); });
    return source;
}

LogEndSource EndFixationSource(
    const LogSourceContext& context, const QString& frameText, const QString& dataLine)
{
    const ViewerState& state = context.state;
    // Without an open video the frame text is not even parsed, so the file name, frame and time
    // are left empty together.
    const bool videoOpen = state.lngVideoFrames > 0 && !state.strVideoFile.isEmpty();
    const auto frame = videoOpen ? readInt32(frameText, context.separator) : std::nullopt;
    return {
        videoOpen ? LoggedFileName(state.strVideoFile) : QString(),
        frame,
        frame ? context.player.FrameTime(*frame) : std::nullopt,
        dataLine,
        &state.trackTable,
        &state.signPostTable,
        context.separator,
    };
}

QString DistanceText(
    const TrackTable& track, std::int32_t line, double signLat, double signLong, DecimalSeparator separator)
{
    const double distance = GreatCircleDistance(DdmmToDegrees(track.latitude(line)),
        DdmmToDegrees(track.longitude(line)), DdmmToDegrees(signLat), DdmmToDegrees(signLong));
    return QString::fromStdString(formatDistance(distance, separator)) + QStringLiteral(" m");
}

} // namespace rira
