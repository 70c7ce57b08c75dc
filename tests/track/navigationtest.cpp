// Stepping and searching: every result stays a line of the table, and a search that finds
// nothing says so.
#include "track/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using namespace rira;

namespace {

constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

GpsTime timeText(const std::string& text)
{
    GpsTime t;
    t.fill(' ');
    text.copy(t.data(), std::min(text.size(), t.size()));
    return t;
}

// Records 1..count with latitude 4000 + k/1000, longitude 9000 + k/1000 and time "T<k>".
TrackTable makeTable(std::int32_t count)
{
    TrackTable t;
    for (std::int32_t k = 1; k <= count; ++k) {
        TrackRecord r;
        r.intRealLine = k;
        r.dblLatitude = 4000.0 + k / 1000.0;
        r.dblLongitude = 9000.0 + k / 1000.0;
        r.strGPSTime = timeText("T" + std::to_string(k));
        t.append(r);
    }
    return t;
}

struct StepCase {
    std::int32_t from;
    std::int32_t count;
    std::int32_t back;
    std::int32_t next;
};

TEST(Navigation, StepsStayWithinTheTable)
{
    const StepCase cases[] = {
        { 1, 100, 1, 2 }, { 2, 100, 1, 3 }, { 50, 100, 49, 51 }, { 98, 100, 97, 99 },
        { 99, 100, 98, 100 }, // Next reaches the last record
        { 100, 100, 99, 100 }, // and stays there
        { 500, 100, 100, 100 }, // a typed line beyond the table
        { 0, 100, 1, 1 }, { -7, 100, 1, 1 },
        { int32Max, 100, 100, 100 }, // no overflow at either end of the range
        { int32Min, 100, 1, 1 }, { 1, 1, 1, 1 }, { 2, 1, 1, 1 }, { 0, 1, 1, 1 }, { int32Max, 1, 1, 1 },
        { int32Min, 1, 1, 1 }, { int32Max, int32Max, int32Max - 1, int32Max },
        { 5, 0, 1, 1 }, // an empty table: a harmless answer, nothing is read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " of " + std::to_string(c.count));
        EXPECT_EQ(StepBack(c.from, c.count), c.back);
        EXPECT_EQ(StepNext(c.from, c.count), c.next);
    }
}

TEST(Navigation, LatitudeSearchFindsTheFirstOccurrence)
{
    TrackTable t = makeTable(100);
    t.dblLatitude[39] = t.dblLatitude[69] = 4447.72882; // records 40 and 70
    EXPECT_EQ(FindByLatitude(t, 4447.72882), 40);
    EXPECT_EQ(FindByLatitude(t, 4000.001), 1);
    EXPECT_EQ(FindByLatitude(t, 4000.1), 100);
    EXPECT_EQ(FindByLatitude(t, 4447.0), std::nullopt);
    EXPECT_EQ(FindByLatitude(t, 9000.05), std::nullopt); // a longitude is not a latitude
}

TEST(Navigation, CoordinatesCompareAtTheFiveDecimalsShown)
{
    TrackTable t = makeTable(10);
    t.dblLatitude[2] = 4447.728824; // shown as 4447.72882
    t.dblLatitude[5] = 4447.728826; // shown as 4447.72883
    t.dblLongitude[3] = -9215.100004; // shown as -9215.10000
    t.dblLongitude[6] = -9215.099996; // shown the same
    EXPECT_EQ(FindByLatitude(t, 4447.72882), 3);
    EXPECT_EQ(FindByLatitude(t, 4447.728821), 3);
    EXPECT_EQ(FindByLatitude(t, 4447.72883), 6);
    EXPECT_EQ(FindByLatitude(t, 4447.72881), std::nullopt);
    EXPECT_EQ(FindByLongitude(t, 1, -9215.1), 4);
    EXPECT_EQ(FindByLongitude(t, 5, -9215.1), 7);
    EXPECT_EQ(FindByLongitude(t, 1, 9215.1), std::nullopt); // the sign counts
}

struct LongitudeCase {
    std::int32_t start;
    std::optional<std::int32_t> found;
};

TEST(Navigation, LongitudeSearchStartsAtTheCurrentLine)
{
    TrackTable t = makeTable(100);
    t.dblLongitude[39] = t.dblLongitude[69] = 9215.1; // records 40 and 70
    t.dblLongitude[98] = t.dblLongitude[99] = 9300.5; // records 99 and 100
    const LongitudeCase held[] = {
        { 10, 40 },
        { 40, 40 }, // the current record already matches: it stays
        { 41, 70 },
        { 70, 70 },
        { 71, std::nullopt }, // nothing ahead
        { 0, 40 },
        { int32Min, 40 },
    };
    for (const auto& c : held) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(FindByLongitude(t, c.start, 9215.1), c.found);
    }
    EXPECT_EQ(FindByLongitude(t, 100, 9300.5), 100); // the last line is searched too
    EXPECT_EQ(FindByLongitude(t, 500, 9300.5), 100);
    EXPECT_EQ(FindByLongitude(t, int32Max, 9300.5), 100);
    EXPECT_EQ(FindByLongitude(t, 99, 9300.5), 99);
}

TEST(Navigation, TimeSearchComparesTheFirstNineCharacters)
{
    TrackTable t = makeTable(100);
    t.strGPSTime[54] = timeText("120013.45A"); // record 55
    t.strGPSTime[79] = timeText("120013.45B"); // record 80, the same first nine
    t.strGPSTime[59] = timeText("1200"); // record 60: "1200" and six spaces
    EXPECT_EQ(FindByTime(t, "120013.45Z"), 55); // the tenth character never counts
    EXPECT_EQ(FindByTime(t, "120013.45"), 55);
    EXPECT_EQ(FindByTime(t, "120013.45 and more"), 55);
    EXPECT_EQ(FindByTime(t, "120013.4"), std::nullopt); // shorter than nine: matches nothing
    EXPECT_EQ(FindByTime(t, "1200"), std::nullopt); // even where the stored time is that short
    EXPECT_EQ(FindByTime(t, "1200     "), 60); // its spaces must be typed
    EXPECT_EQ(FindByTime(t, " 120013.4"), std::nullopt); // spaces count
    EXPECT_EQ(FindByTime(t, "t1       "), std::nullopt); // case counts
    EXPECT_EQ(FindByTime(t, "T1       "), 1);
    EXPECT_EQ(FindByTime(t, ""), std::nullopt);
}

TEST(Navigation, OneRecordAndEmptyTables)
{
    const TrackTable one = makeTable(1);
    EXPECT_EQ(FindByLatitude(one, 4000.001), 1);
    EXPECT_EQ(FindByLongitude(one, 0, 9000.001), 1);
    EXPECT_EQ(FindByLongitude(one, 5, 9000.001), 1);
    EXPECT_EQ(FindByTime(one, "T1       "), 1);
    EXPECT_EQ(FindByLatitude(one, 1.0), std::nullopt);

    const TrackTable empty;
    EXPECT_EQ(FindByLatitude(empty, 0.0), std::nullopt);
    EXPECT_EQ(FindByLongitude(empty, 1, 0.0), std::nullopt);
    EXPECT_EQ(FindByTime(empty, "         "), std::nullopt);
}

} // namespace
