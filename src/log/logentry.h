// The values of one scored fixation, kept beside its line of text so that the log can be handed to
// a statistics program without reading fixed columns.
#pragma once

#include "log/logline.h"
#include "track/numbertext.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace rira {

struct SignPostTable;
struct TrackTable;

// One Log Data. Texts are kept as the window showed them; a number that was not there (no distance
// yet, no video open, a data line that is no record) is empty rather than zero.
struct LogEntry {
    QString signPost; // the list text ("04 - State"); "" when none was chosen
    QString fixation;
    std::optional<double> distanceMetres;
    QString videoFrame;
    std::optional<double> videoTimeSeconds; // presentation time of the frame
    QString dataLine;
    // Of the record at the data line, when the data line names one.
    std::optional<std::int32_t> realLine;
    QString gpsTime;
    std::optional<double> latitude; // decimal degrees
    std::optional<double> longitude;
    QString memo;
    QString videoFile;
    QString dataFile;
    QDateTime loggedAt; // with its offset from UTC
    // Computed as the line is logged, not typed: the distance from the record at the data line to
    // the sign post (as the Distance button works it out, pressed or not), the vehicle's speed at that
    // record (from the records around it and their GPS times) and the video's frame period.
    std::optional<double> startDistanceMetres;
    std::optional<double> startSpeedKmh;
    std::optional<double> framePeriodSeconds;
    // The fixation's end: its last frame, that frame's time, the record shown then and its distance
    // to the post; none while the line has no end (a fixation of one frame period).
    std::optional<std::int64_t> endFrame;
    std::optional<double> endVideoTimeSeconds;
    std::optional<std::int32_t> endDataLine;
    std::optional<double> endDistanceMetres;

    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// What a Log Data reads.
struct LogEntrySource {
    LogLineFields fields; // the controls' texts, as the log line is made of them
    QString videoFile;
    QString dataFile;
    std::optional<double> videoTimeSeconds;
    const TrackTable* track = nullptr; // the loaded track, for the record at the data line
    DecimalSeparator decimalSeparator = '.'; // the one the window shows numbers with
    QDateTime loggedAt;
    const SignPostTable* signPosts = nullptr; // for the distance to the post; none: no distance
    std::optional<double> framePeriodSeconds; // of the open video
};

// The end of a fixation as End Fixation sets it: every part empty while the line has none.
struct LogEnd {
    std::optional<std::int64_t> frame;
    std::optional<double> videoTimeSeconds;
    std::optional<std::int32_t> dataLine;
    std::optional<double> distanceMetres;

    friend bool operator==(const LogEnd&, const LogEnd&) = default;
};

LogEnd EndOf(const LogEntry& entry);
void SetEnd(LogEntry& entry, const LogEnd& end);

// What an End Fixation reads: the frame shown and the record shown with it.
struct LogEndSource {
    QString videoFile; // the open video; "" when none is open
    std::optional<std::int64_t> frame; // the frame shown; none when it cannot be read
    std::optional<double> videoTimeSeconds; // presentation time of that frame
    QString dataLine; // the data line's text
    const TrackTable* track = nullptr;
    const SignPostTable* signPosts = nullptr;
    DecimalSeparator decimalSeparator = '.';
};

// The end of `entry` at `source`'s frame: the record at the data line and its distance to the line's
// sign post, worked out as for the start (no record when the data line names none).
LogEnd MakeLogEnd(const LogEntry& entry, const LogEndSource& source);

// The structured values of a Log Data. The distance is read from its text ("0243.61 m" is 243.61);
// the real line, GPS time and coordinates are those of the record at the data line (read as the
// window reads a data line), latitude and longitude converted from DDMM.MMMMM to degrees; the start
// distance and speed are computed from that record (track/kinematics.h, track/postdistance.h).
LogEntry MakeLogEntry(const LogEntrySource& source);

// The largest frame number a log keeps exactly everywhere it is written (the journal's JSON numbers
// are doubles).
inline constexpr std::int64_t kLargestExactFrame = std::int64_t { 1 } << 53;

// Why `entry` cannot be kept in every form a log is written in (document, CSV, journal) and read
// back the same, naming the CSV column at fault ("end_frame: 9007199254740993 is larger than ...");
// "" when it can. Continue Log refuses a CSV line with such an entry.
QString CheckLogEntry(const LogEntry& entry);

// The time as ISO 8601 with milliseconds and its offset ("2026-12-16T02:50:12.123+01:00").
QString IsoTimeWithOffset(const QDateTime& time);

} // namespace rira
