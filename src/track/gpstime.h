// GPS times of a track: reading the time forms loggers write, and the times of a whole track put on
// one clock, so that a record can be found by the moment it was logged.
#pragma once

#include "tracktable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rira {

constexpr std::int64_t kMillisPerSecond = 1000;
constexpr std::int64_t kMillisPerDay = 86'400'000;

// The time of day in milliseconds after midnight written in `text`: "hh:mm:ss", "hh:mm:ss.f…",
// "hhmmss" or "hhmmss.f…" (hours 00-23, minutes 00-59, seconds 00-60 for a leap second), blanks
// around it allowed. Fraction digits beyond the millisecond are dropped. Nothing for any other text.
//
// A track keeps the first 10 characters of its time item for showing and the Time button
// ("hh:mm:ss.fff" is kept as "hh:mm:ss.f"), and the time read from the whole item for the clock
// (TrackTable::gpsMillis), so following by GPS time keeps the milliseconds.
std::optional<std::int64_t> ReadGpsTime(std::string_view text);

// A time of day for messages: "hh:mm:ss" with as many decimals as the milliseconds need (".5", ".25").
// Times of later days are written as their time of day.
std::string FormatGpsTime(std::int64_t millis);

// The first record whose time spoils the track's clock.
struct GpsTimeFault {
    enum class Kind {
        Empty, // the record's time item is empty
        Unreadable, // the record's time is none of the forms ReadGpsTime reads
        Backwards, // the record's time is before the time of the record before it
    };
    Kind kind = Kind::Empty;
    std::int32_t record = 0; // data line, 1-based
    std::string found; // the record's time as kept, blanks around removed, unprintable bytes as \xNN
    std::string before; // Backwards: the time of the record before, as kept

    // "record 17: ..." naming the record and what was found there.
    std::string message() const;
};

// The times of every record of a track on one clock: milliseconds after midnight of the first
// record's day. A time smaller than the one before it by more than twelve hours continues on the next
// day; one larger by more than twelve hours is the previous day's, that is the clock went back.
// Times never decrease; equal times (a repeated fix) are kept.
class TrackTimes {
public:
    explicit TrackTimes(std::vector<std::int64_t> millis)
        : m_millis(std::move(millis))
    {
    }

    std::int32_t count() const { return static_cast<std::int32_t>(m_millis.size()); }
    // Record `line` (1 <= line <= count()).
    std::int64_t millis(std::int32_t line) const { return m_millis[static_cast<std::size_t>(line - 1)]; }
    double seconds(std::int32_t line) const { return static_cast<double>(millis(line)) / kMillisPerSecond; }

    // The last record logged at or before `millis` (on this clock); 0 when every record is later.
    // Of records with one time, the last one.
    std::int32_t lastAtOrBefore(std::int64_t millis) const;

    // The record logged at the time of day `timeOfDay` (0 <= timeOfDay < kMillisPerDay) on the first
    // day of the track that reaches it: the last record not later than it. Nothing when the track
    // starts after it or ends before it on every day it covers.
    std::optional<std::int32_t> findTimeOfDay(std::int64_t timeOfDay) const;

private:
    std::vector<std::int64_t> m_millis; // index line - 1
};

struct TrackTimesResult {
    std::optional<TrackTimes> times; // set when every record's time reads and none goes backwards
    std::optional<GpsTimeFault> fault; // otherwise: the first record at fault
};

// Puts the time of every record of `table` (read from its whole item) on one clock in one pass; stops at
// the first record at fault.
TrackTimesResult CheckTrackTimes(const TrackTable& table);

} // namespace rira
