// What Log Data and End Fixation read, made in one place from the window's texts, so that the
// buttons and the candidates pass log exactly the same line for the same frame.
#pragma once

#include "log/logentry.h"
#include "log/logline.h"
#include "track/numbertext.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace rira {

class MediaPlayer;
struct TrackTable;
struct ViewerState;

struct LogSourceContext {
    const ViewerState& state;
    const MediaPlayer& player;
    DecimalSeparator separator;
};

// Log Data's source: these control texts, the open files, the frame's time and the tables.
LogEntrySource LogDataSource(
    const LogSourceContext& context, const LogLineFields& fields, const QDateTime& at);

// End Fixation's source: the frame whose text is `frameText` (none without a video open) and the
// data line's text.
LogEndSource EndFixationSource(
    const LogSourceContext& context, const QString& frameText, const QString& dataLine);

// The Distance button's text, "0243.61 m": from record `line` to the post at (DDMM) `signLat`,
// `signLong`.
QString DistanceText(
    const TrackTable& track, std::int32_t line, double signLat, double signLong, DecimalSeparator separator);

} // namespace rira
