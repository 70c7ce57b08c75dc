// What the data fields show of one record.
#pragma once

#include "numbertext.h"
#include "tracktable.h"

#include <string>

namespace rira {

// Full: every data field, and the distance is cleared. KeepDistance: the same but the distance
// stays. PositionOnly: latitude, longitude and time only.
enum class ShowRecordMode { Full, KeepDistance, PositionOnly };

// The texts of the data fields for record `line` (1 <= line <= table.count()).
struct RecordTexts {
    std::string dataLine;
    std::string realLine;
    std::string latitude; // "0000.00000"
    std::string longitude;
    std::string gpsTime; // all 10 characters
};

inline RecordTexts recordTexts(const TrackTable& table, std::int32_t line, DecimalSeparator decimalSeparator)
{
    return RecordTexts {
        std::to_string(line),
        std::to_string(table.realLine(line)),
        formatCoordinate(table.latitude(line), decimalSeparator),
        formatCoordinate(table.longitude(line), decimalSeparator),
        std::string(gpsTimeText(table.gpsTime(line))),
    };
}

} // namespace rira
