/*
 * Fills and reads the parallel columns of a track. Every append pushes one value per column, so
 * the columns stay equally long and one index finds a whole record. The one-argument append()
 * works out the time of day and hands over to the other, which does the storing.
 */
#include "tracktable.h"

#include "gpstime.h"

namespace rira {

// Sets capacity only, so count() stays the same. A new column needs a line here, in append() and
// in record().
void TrackTable::reserve(std::size_t n)
{
    intRealLine.reserve(n);
    strGPSTime.reserve(n);
    intItem3.reserve(n);
    dblLatitude.reserve(n);
    dblLongitude.reserve(n);
    dblItem6.reserve(n);
    dblItem7.reserve(n);
    dblItem8.reserve(n);
    dblItem9.reserve(n);
    intItem10.reserve(n);
    lngItem11.reserve(n);
    lngItem12.reserve(n);
    dblItem13.reserve(n);
    gpsMillis.reserve(n);
}

void TrackTable::append(const TrackRecord& r)
{
    const std::string_view kept = gpsTimeText(r.strGPSTime);
    const std::optional<std::int64_t> timeOfDay = ReadGpsTime(kept);
    append(r, timeOfDay ? static_cast<std::int32_t>(*timeOfDay) : kNoGpsTime, kept);
}

void TrackTable::append(const TrackRecord& r, std::int32_t timeOfDay, std::string_view wholeItem)
{
    if (timeOfDay == kNoGpsTime && firstUnreadableGpsTime.line == 0) {
        firstUnreadableGpsTime.line = count() + 1;
        firstUnreadableGpsTime.text = std::string(wholeItem.substr(0, kUnreadableTimeKept));
    }
    gpsMillis.push_back(timeOfDay);
    intRealLine.push_back(r.intRealLine);
    strGPSTime.push_back(r.strGPSTime);
    intItem3.push_back(r.intItem3);
    dblLatitude.push_back(r.dblLatitude);
    dblLongitude.push_back(r.dblLongitude);
    dblItem6.push_back(r.dblItem6);
    dblItem7.push_back(r.dblItem7);
    dblItem8.push_back(r.dblItem8);
    dblItem9.push_back(r.dblItem9);
    intItem10.push_back(r.intItem10);
    lngItem11.push_back(r.lngItem11);
    lngItem12.push_back(r.lngItem12);
    dblItem13.push_back(r.dblItem13);
}

TrackRecord TrackTable::record(std::int32_t line) const
{
    const auto i = static_cast<std::size_t>(line - 1);
    TrackRecord r;
    r.intRealLine = intRealLine[i];
    r.strGPSTime = strGPSTime[i];
    r.intItem3 = intItem3[i];
    r.dblLatitude = dblLatitude[i];
    r.dblLongitude = dblLongitude[i];
    r.dblItem6 = dblItem6[i];
    r.dblItem7 = dblItem7[i];
    r.dblItem8 = dblItem8[i];
    r.dblItem9 = dblItem9[i];
    r.intItem10 = intItem10[i];
    r.lngItem11 = lngItem11[i];
    r.lngItem12 = lngItem12[i];
    r.dblItem13 = dblItem13[i];
    return r;
}

} // namespace rira
