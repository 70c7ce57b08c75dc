// The loaded GPS track: one column per record field, indexed by data line (1-based).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rira {

// GPS time as written in the file: its first 10 characters, padded with spaces.
using GpsTime = std::array<char, 10>;

inline std::string_view gpsTimeText(const GpsTime& t) { return { t.data(), t.size() }; }

// A record's GPS time read from its whole time item, in milliseconds after midnight; kNoGpsTime when
// the item is empty or holds no time (ReadGpsTime in gpstime.h).
constexpr std::int32_t kNoGpsTime = -1;

// The first record whose whole time item holds no time, and that item as it was written (cut to
// kUnreadableTimeKept characters), for the message that refuses following by GPS time.
struct UnreadableGpsTime {
    std::int32_t line = 0; // data line, 1-based; 0 when every record's time reads
    std::string text;
};
constexpr std::size_t kUnreadableTimeKept = 40;

// One record of a track file, its 13 items in file order.
struct TrackRecord {
    std::int32_t intRealLine = 0; // the record's own line number; 32-bit so long drives fit
    GpsTime strGPSTime {};
    std::int16_t intItem3 = 0;
    double dblLatitude = 0.0; // DDMM.MMMMM
    double dblLongitude = 0.0; // DDMM.MMMMM
    double dblItem6 = 0.0;
    double dblItem7 = 0.0;
    double dblItem8 = 0.0;
    double dblItem9 = 0.0;
    std::int16_t intItem10 = 0;
    std::int32_t lngItem11 = 0;
    std::int32_t lngItem12 = 0;
    double dblItem13 = 0.0;
};

// 13 parallel columns. A table is built whole by the reader and replaced whole on the next
// successful load, so a refused file never leaves a half-written track behind.
struct TrackTable {
    std::vector<std::int32_t> intRealLine;
    std::vector<GpsTime> strGPSTime;
    std::vector<std::int16_t> intItem3;
    std::vector<double> dblLatitude;
    std::vector<double> dblLongitude;
    std::vector<double> dblItem6;
    std::vector<double> dblItem7;
    std::vector<double> dblItem8;
    std::vector<double> dblItem9;
    std::vector<std::int16_t> intItem10;
    std::vector<std::int32_t> lngItem11;
    std::vector<std::int32_t> lngItem12;
    std::vector<double> dblItem13;
    // The GPS time of each record at full precision ("hh:mm:ss.fff" keeps its milliseconds, which the
    // 10 characters of strGPSTime cut to tenths); kNoGpsTime where none reads.
    std::vector<std::int32_t> gpsMillis;
    UnreadableGpsTime firstUnreadableGpsTime;

    std::int32_t count() const { return static_cast<std::int32_t>(dblLatitude.size()); }

    void reserve(std::size_t n);
    // Appends a record whose GPS time is read from its kept 10 characters.
    void append(const TrackRecord& r);
    // Appends a record whose whole time item read as `timeOfDay` (kNoGpsTime: none; `wholeItem` is then
    // kept for the message when it is the first such record).
    void append(const TrackRecord& r, std::int32_t timeOfDay, std::string_view wholeItem);

    // Record of data line `line`, 1 <= line <= count().
    TrackRecord record(std::int32_t line) const;
    double latitude(std::int32_t line) const { return dblLatitude[static_cast<std::size_t>(line - 1)]; }
    double longitude(std::int32_t line) const { return dblLongitude[static_cast<std::size_t>(line - 1)]; }
    const GpsTime& gpsTime(std::int32_t line) const { return strGPSTime[static_cast<std::size_t>(line - 1)]; }
    std::int32_t gpsTimeOfDay(std::int32_t line) const { return gpsMillis[static_cast<std::size_t>(line - 1)]; }
    std::int32_t realLine(std::int32_t line) const { return intRealLine[static_cast<std::size_t>(line - 1)]; }
};

} // namespace rira
