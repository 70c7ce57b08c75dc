// Reading GPS times as a track keeps them, and the times of a whole track on one clock: midnight,
// repeated fixes, and a clear refusal naming the first record whose time is empty, unreadable or
// going backwards.
#include "track/gpstime.h"
#include "track/navigation.h"
#include "track/trackreader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace rira;

namespace {

constexpr std::int64_t hms(int h, int m, int s, int ms = 0)
{
    return ((h * std::int64_t { 60 } + m) * 60 + s) * 1000 + ms;
}

// A track whose records have these time items, written as the file writes them.
TrackTable trackOf(const std::vector<std::string>& timeItems)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("t.DAT")).toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        int line = 1;
        for (const std::string& item : timeItems)
            out << line++ << "," << item << ",3,4447.72882,9215.10000,6.5,7.25,8,9,10,11,12,13.5\r\n";
    }
    auto result = ReadTrackFile(path);
    EXPECT_TRUE(result.table.has_value()) << (result.error ? result.error->message() : "");
    return result.table.value_or(TrackTable {});
}

TEST(GpsTime, ReadsEveryFormAsTheTrackKeepsIt)
{
    // Each item goes through the track reader, which keeps its first 10 characters.
    struct Case {
        std::string item;
        std::string kept;
        std::int64_t millis;
    };
    const std::vector<Case> cases {
        { "12:34:56", "12:34:56  ", hms(12, 34, 56) },
        { "\"12:34:56\"", "12:34:56  ", hms(12, 34, 56) },
        { "12:34:56.7", "12:34:56.7", hms(12, 34, 56, 700) },
        // 12 characters: kept as tenths.
        { "12:34:56.789", "12:34:56.7", hms(12, 34, 56, 700) },
        { "\"12:34:56.789\"", "12:34:56.7", hms(12, 34, 56, 700) },
        // NMEA, 6 characters: kept with four blanks after it.
        { "123456", "123456    ", hms(12, 34, 56) },
        { "\"123456\"", "123456    ", hms(12, 34, 56) },
        { "123456.5", "123456.5  ", hms(12, 34, 56, 500) },
        { "123456.789", "123456.789", hms(12, 34, 56, 789) },
        { "\"123456.7891\"", "123456.789", hms(12, 34, 56, 789) },
        { "000000.00", "000000.00 ", 0 },
        { "23:59:59.9", "23:59:59.9", hms(23, 59, 59, 900) },
        { "23:59:60", "23:59:60  ", hms(23, 59, 60) }, // a leap second
        { "\" 08:00:01 \"", " 08:00:01 ", hms(8, 0, 1) },
    };
    std::vector<std::string> items;
    for (const Case& c : cases)
        items.push_back(c.item);
    const TrackTable t = trackOf(items);
    ASSERT_EQ(t.count(), static_cast<std::int32_t>(cases.size()));
    for (std::int32_t line = 1; line <= t.count(); ++line) {
        const Case& c = cases[static_cast<std::size_t>(line - 1)];
        SCOPED_TRACE(c.item);
        EXPECT_EQ(gpsTimeText(t.gpsTime(line)), c.kept);
        EXPECT_EQ(ReadGpsTime(gpsTimeText(t.gpsTime(line))), c.millis);
    }
}

TEST(GpsTime, RefusesTextsThatAreNoTime)
{
    for (const std::string text : { "", "          ", "12:34", "12:34:5", "1234567", "12345", "24:00:00",
             "12:60:00", "12:34:61", "240000", "12:34:56.", "123456.", "12:34:56.7x", "12:34:56,5",
             "12-34-56", "1:02:03", "2024-01-01", "12.34.56", "+12:34:56", "12:34:56 7", "ab:cd:ef" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadGpsTime(text), std::nullopt);
    }
}

TEST(GpsTime, FormatsWithTheDecimalsItNeeds)
{
    EXPECT_EQ(FormatGpsTime(hms(12, 34, 56)), "12:34:56");
    EXPECT_EQ(FormatGpsTime(hms(12, 34, 56, 500)), "12:34:56.5");
    EXPECT_EQ(FormatGpsTime(hms(9, 5, 3, 250)), "09:05:03.25");
    EXPECT_EQ(FormatGpsTime(hms(0, 0, 0, 7)), "00:00:00.007");
    EXPECT_EQ(FormatGpsTime(kMillisPerDay + hms(0, 0, 1)), "00:00:01");
}

TEST(TrackTimesCheck, PutsTheRecordsOnOneClockAcrossMidnight)
{
    const auto result = CheckTrackTimes(
        trackOf({ "23:59:59.8", "23:59:59.9", "00:00:00.0", "00:00:00.1", "00:00:00.1", "000005.0" }));
    ASSERT_TRUE(result.times) << result.fault->message();
    const TrackTimes& times = *result.times;
    const std::vector<std::int64_t> expected { hms(23, 59, 59, 800), hms(23, 59, 59, 900), kMillisPerDay,
        kMillisPerDay + 100, kMillisPerDay + 100, kMillisPerDay + 5000 };
    ASSERT_EQ(times.count(), 6);
    for (std::int32_t line = 1; line <= 6; ++line)
        EXPECT_EQ(times.millis(line), expected[static_cast<std::size_t>(line - 1)]) << line;
    EXPECT_DOUBLE_EQ(times.seconds(3), 86400.0);

    // The last record not later than a moment; of a repeated time, the later record.
    EXPECT_EQ(times.lastAtOrBefore(hms(23, 59, 59, 799)), 0);
    EXPECT_EQ(times.lastAtOrBefore(hms(23, 59, 59, 800)), 1);
    EXPECT_EQ(times.lastAtOrBefore(kMillisPerDay + 100), 5);
    EXPECT_EQ(times.lastAtOrBefore(kMillisPerDay + 4999), 5);
    EXPECT_EQ(times.lastAtOrBefore(kMillisPerDay * 9), 6);

    // A time of day finds its record on the day the track reaches it.
    EXPECT_EQ(times.findTimeOfDay(hms(23, 59, 59, 850)), 1);
    EXPECT_EQ(times.findTimeOfDay(hms(0, 0, 3)), 5);
    EXPECT_EQ(times.findTimeOfDay(hms(0, 0, 5)), 6);
    EXPECT_EQ(times.findTimeOfDay(hms(0, 0, 5, 1)), std::nullopt);
    EXPECT_EQ(times.findTimeOfDay(hms(12, 0, 0)), std::nullopt);
}

TEST(TrackTimesCheck, TwelveHoursBackIsBackwardsMoreIsTheNextDay)
{
    EXPECT_FALSE(CheckTrackTimes(trackOf({ "18:00:00", "06:00:00" })).times);
    const auto nextDay = CheckTrackTimes(trackOf({ "18:00:00", "05:59:59.9" }));
    ASSERT_TRUE(nextDay.times);
    EXPECT_EQ(nextDay.times->millis(2), kMillisPerDay + hms(5, 59, 59, 900));
    // Twelve hours forward is a gap; more is the clock going back over midnight.
    const auto gap = CheckTrackTimes(trackOf({ "01:00:00", "13:00:00" }));
    ASSERT_TRUE(gap.times);
    EXPECT_EQ(gap.times->millis(2), hms(13, 0, 0));
    const auto back = CheckTrackTimes(trackOf({ "00:00:05", "00:00:06", "23:59:58" }));
    ASSERT_TRUE(back.fault);
    EXPECT_EQ(back.fault->record, 3);
    EXPECT_EQ(back.fault->kind, GpsTimeFault::Kind::Backwards);
}

TEST(TrackTimesCheck, KeepsTheMillisecondsTheShownTextCuts)
{
    // 18 Hz in "hh:mm:ss.fff": the time shown and searched by the Time button is the first 10
    // characters as always, and the clock holds the whole time.
    const std::vector<std::string> items { "12:00:00.000", "12:00:00.056", "\"12:00:00.111\"", "12:00:00.167",
        "120000.222", "120000.2778", "12:00:00.333" };
    const TrackTable t = trackOf(items);
    const std::vector<std::string> shown { "12:00:00.0", "12:00:00.0", "12:00:00.1", "12:00:00.1", "120000.222",
        "120000.277", "12:00:00.3" };
    const std::vector<std::int64_t> ms { 0, 56, 111, 167, 222, 277, 333 };
    const auto result = CheckTrackTimes(t);
    ASSERT_TRUE(result.times) << result.fault->message();
    for (std::int32_t line = 1; line <= t.count(); ++line) {
        const auto i = static_cast<std::size_t>(line - 1);
        EXPECT_EQ(gpsTimeText(t.gpsTime(line)), shown[i]) << line;
        EXPECT_EQ(result.times->millis(line), hms(12, 0, 0) + ms[i]) << line;
        EXPECT_EQ(result.times->lastAtOrBefore(hms(12, 0, 0) + ms[i]), line);
    }
    EXPECT_EQ(result.times->findTimeOfDay(hms(12, 0, 0, 120)), 3);
    // The Time button compares the shown text's first nine characters: its first match, as before.
    EXPECT_EQ(FindByTime(t, "12:00:00.1"), 1);
    EXPECT_EQ(FindByTime(t, "120000.27"), 6);
}

TEST(TrackTimesCheck, NamesTheFirstRecordAtFault)
{
    struct Case {
        std::vector<std::string> items;
        GpsTimeFault::Kind kind;
        std::int32_t record;
        std::string message;
    };
    using K = GpsTimeFault::Kind;
    const std::vector<Case> cases {
        { { "12:00:00", "12:00:01", "", "12:00:03" }, K::Empty, 3,
            "record 3: expected a GPS time, found an empty item" },
        { { "12:00:00", "\"   \"", "bad" }, K::Empty, 2,
            "record 2: expected a GPS time, found an empty item" },
        { { "120000", "120001", "12:3x:56", "" }, K::Unreadable, 3,
            "record 3: expected a GPS time (hh:mm:ss, hh:mm:ss.f, hhmmss or hhmmss.f), found \"12:3x:56\"" },
        { { "\"2024-01-01 12:00:00\"" }, K::Unreadable, 1,
            "record 1: expected a GPS time (hh:mm:ss, hh:mm:ss.f, hhmmss or hhmmss.f), found "
            "\"2024-01-01 12:00:00\"" }, // the whole item
        { { "\"12:00\xe9\"" }, K::Unreadable, 1,
            "record 1: expected a GPS time (hh:mm:ss, hh:mm:ss.f, hhmmss or hhmmss.f), found "
            "\"12:00\\xE9\"" },
        { { "12:00:00.0", "12:00:00.1", "12:00:00.1", "12:00:00.0", "bad" }, K::Backwards, 4,
            "record 4: the GPS time goes backwards: \"12:00:00.0\" after \"12:00:00.1\" in record 3" },
        { { "120004", "\"120003.5\"" }, K::Backwards, 2,
            "record 2: the GPS time goes backwards: \"120003.5\" after \"120004\" in record 1" },
        // Beyond the shown 10 characters: the times as read from the whole items.
        { { "12:00:00.150", "12:00:00.140" }, K::Backwards, 2,
            "record 2: the GPS time goes backwards: \"12:00:00.14\" after \"12:00:00.15\" in record 1" },
        { { "12:00:00.1x5" }, K::Unreadable, 1,
            "record 1: expected a GPS time (hh:mm:ss, hh:mm:ss.f, hhmmss or hhmmss.f), found \"12:00:00.1x5\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = CheckTrackTimes(trackOf(c.items));
        EXPECT_FALSE(result.times);
        ASSERT_TRUE(result.fault);
        EXPECT_EQ(result.fault->kind, c.kind);
        EXPECT_EQ(result.fault->record, c.record);
        EXPECT_EQ(result.fault->message(), c.message);
    }
}

} // namespace
