/*
 * Reads times of day as milliseconds, joins a track's times into one running clock and searches
 * that clock. CheckTrackTimes walks the table's times, carries them over midnight, and returns
 * either a TrackTimes or the first fault with the texts its message needs. The searches rely on
 * times that never decrease; CheckTrackTimes ensures this, while the TrackTimes constructor takes
 * its vector unchecked.
 */
#include "gpstime.h"

#include <algorithm>

namespace rira {

namespace {

    // A step of exactly twelve hours is not wrapped: forwards it is accepted as it is, backwards
    // it is a fault.
    constexpr std::int64_t halfDay = kMillisPerDay / 2;

    bool isDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // Two digits at `at` as a number, or -1.
    int twoDigits(std::string_view text, std::size_t at)
    {
        // The length is tested first, so text that is too short gives -1 instead of being read
        // past its end.
        if (at + 2 > text.size() || !isDigit(text[at]) || !isDigit(text[at + 1]))
            return -1;
        return (text[at] - '0') * 10 + (text[at + 1] - '0');
    }

    std::string_view trimmed(std::string_view text)
    {
        const std::size_t b = text.find_first_not_of(" \t");
        // Blank text has to leave here, since substr throws when its start is npos.
        if (b == std::string_view::npos)
            return {};
        return text.substr(b, text.find_last_not_of(" \t") + 1 - b);
    }

    // The kept text as it can be shown in a message: control bytes and bytes above 127 as \xNN.
    std::string showable(std::string_view text)
    {
        std::string out;
        for (const char ch : text) {
            // Where char is signed, a byte such as E9 is negative; unsigned, it gives the hex
            // indexes 14 and 9.
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c >= 0x7f) {
                constexpr char hex[] = "0123456789ABCDEF";
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += ch;
            }
        }
        return out;
    }

} // namespace

std::optional<std::int64_t> ReadGpsTime(std::string_view text)
{
    text = trimmed(text);
    // "hh:mm:ss" or "hhmmss", then an optional fraction.
    const bool colons = text.size() >= 8 && text[2] == ':' && text[5] == ':';
    // The fields start at 0, 3 and 6 with colons, and at 0, 2 and 4 without.
    const std::size_t fieldStep = colons ? 3 : 2;
    const int hours = twoDigits(text, 0);
    const int minutes = twoDigits(text, fieldStep);
    const int seconds = twoDigits(text, 2 * fieldStep);
    // Second 60 passes at any minute, so "23:59:60" gives 86,400,000, which is kMillisPerDay
    // itself.
    if (hours < 0 || minutes < 0 || seconds < 0 || hours > 23 || minutes > 59 || seconds > 60)
        return std::nullopt;
    // The position just after the seconds: 8 with colons, 6 without. Three fields that read prove
    // the text is at least this long.
    std::size_t at = 3 * fieldStep - (colons ? 1 : 0);
    std::int64_t millis = ((hours * std::int64_t { 60 } + minutes) * 60 + seconds) * kMillisPerSecond;
    if (at == text.size())
        return millis;
    if (text[at] != '.' || at + 1 == text.size())
        return std::nullopt;
    // The scale runs 100, 10, 1, then 0: ".5" adds 500 and ".1239" adds 123. Digits after the
    // third add nothing but must still be digits.
    std::int64_t scale = 100;
    for (++at; at < text.size(); ++at) {
        if (!isDigit(text[at]))
            return std::nullopt;
        millis += (text[at] - '0') * scale;
        scale /= 10;
    }
    return millis;
}

std::string FormatGpsTime(std::int64_t millis)
{
    // The remainder keeps the sign of a negative time, so -1 becomes 86,399,999 once a day is
    // added.
    millis %= kMillisPerDay;
    if (millis < 0)
        millis += kMillisPerDay;
    auto two = [](std::int64_t v) {
        return std::string { static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10) };
    };
    const std::int64_t s = millis / kMillisPerSecond;
    std::string out = two(s / 3600) + ':' + two(s / 60 % 60) + ':' + two(s % 60);
    if (std::int64_t fraction = millis % kMillisPerSecond; fraction != 0) {
        out += '.';
        // Stops when nothing remains, which drops trailing zeros but keeps leading ones: 250 gives
        // ".25" and 5 gives ".005".
        for (std::int64_t scale = 100; fraction != 0; scale /= 10) {
            out += static_cast<char>('0' + fraction / scale);
            fraction %= scale;
        }
    }
    return out;
}

std::string GpsTimeFault::message() const
{
    const std::string where = "record " + std::to_string(record) + ": ";
    switch (kind) {
    case Kind::Empty:
        return where + "expected a GPS time, found an empty item";
    case Kind::Unreadable:
        return where + "expected a GPS time (hh:mm:ss, hh:mm:ss.f, hhmmss or hhmmss.f), found \"" + found
            + "\"";
    case Kind::Backwards:
        break;
    }
    return where + "the GPS time goes backwards: \"" + found + "\" after \"" + before + "\" in record "
        + std::to_string(record - 1);
}

std::int32_t TrackTimes::lastAtOrBefore(std::int64_t millis) const
{
    // The zero-based index of the first later time equals the 1-based number of the record before
    // it. For times 10, 20, 20, 30 and a search for 20 the index is 3, the second of the equal
    // records.
    return static_cast<std::int32_t>(
        std::upper_bound(m_millis.begin(), m_millis.end(), millis) - m_millis.begin());
}

std::optional<std::int32_t> TrackTimes::findTimeOfDay(std::int64_t timeOfDay) const
{
    if (m_millis.empty())
        return std::nullopt;
    // The first day on which the time is not before the track's start.
    const std::int64_t first = m_millis.front();
    // Rounds up to whole days. A track starting at 23:00 and asked for 01:00 is 79,200,000 ms
    // ahead, which gives one day and a target of 90,000,000.
    const std::int64_t days = first > timeOfDay ? (first - timeOfDay + kMillisPerDay - 1) / kMillisPerDay : 0;
    const std::int64_t at = timeOfDay + days * kMillisPerDay;
    if (at > m_millis.back())
        return std::nullopt;
    // The target is not before the first record, so the result is at least 1.
    return lastAtOrBefore(at);
}

namespace {

    // A record's time for a message: as the track keeps it, or, where the kept 10 characters cut the
    // time short ("12:34:56.789" kept as "12:34:56.7"), the time as read from the whole item.
    std::string shownTime(const TrackTable& table, std::int32_t line)
    {
        const std::string_view kept = gpsTimeText(table.gpsTime(line));
        const std::int32_t whole = table.gpsTimeOfDay(line);
        // A kept text that does not read at all also differs here and is replaced by the formatted
        // time. The caller passes only lines whose time of day was read.
        if (ReadGpsTime(kept) != std::optional<std::int64_t> { whole })
            return FormatGpsTime(whole);
        return showable(trimmed(kept));
    }

} // namespace

TrackTimesResult CheckTrackTimes(const TrackTable& table)
{
    const std::int32_t count = table.count();
    std::vector<std::int64_t> millis;
    millis.reserve(static_cast<std::size_t>(count));
    std::int64_t previousOfDay = 0;
    for (std::int32_t line = 1; line <= count; ++line) {
        const std::int32_t ofDay = table.gpsTimeOfDay(line);
        if (ofDay == kNoGpsTime) {
            GpsTimeFault fault;
            fault.record = line;
            const UnreadableGpsTime& unreadable = table.firstUnreadableGpsTime;
            // The table holds a longer text for one unreadable record only; for another line the
            // kept characters must do.
            fault.found = showable(trimmed(
                unreadable.line == line ? std::string_view(unreadable.text) : gpsTimeText(table.gpsTime(line))));
            fault.kind = fault.found.empty() ? GpsTimeFault::Kind::Empty : GpsTimeFault::Kind::Unreadable;
            return { std::nullopt, std::move(fault) };
        }
        if (line == 1) {
            millis.push_back(ofDay);
        } else {
            // Steps are taken between times of day, not clock values. From 23:59:59 to 00:00:01 is
            // -86,398,000, which becomes 2,000; the reverse becomes -2,000 and is reported as
            // going backwards.
            std::int64_t step = ofDay - previousOfDay;
            if (step < -halfDay)
                step += kMillisPerDay; // past midnight
            else if (step > halfDay)
                step -= kMillisPerDay; // back over midnight
            if (step < 0) {
                GpsTimeFault fault;
                fault.kind = GpsTimeFault::Kind::Backwards;
                fault.record = line;
                fault.found = shownTime(table, line);
                fault.before = shownTime(table, line - 1);
                return { std::nullopt, std::move(fault) };
            }
            // Adding to the last clock value lets later days run on beyond kMillisPerDay.
            millis.push_back(millis.back() + step);
        }
        previousOfDay = ofDay;
    }
    // An empty table ends here too, with a clock of no records and no fault.
    return { TrackTimes(std::move(millis)), std::nullopt };
}

} // namespace rira
