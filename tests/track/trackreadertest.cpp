// Reading track files: the layouts a valid file may take, and a clear refusal of every invalid one.
#include "track/trackreader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace rira;

namespace {

using Kind = TrackReadError::Kind;

// One record of 13 items with distinct values, so that a shifted item shows.
std::string record(int line, const std::string& time, const std::string& lat = "4447.72882",
    const std::string& lon = "9215.10000")
{
    // The caller adds the line end, so that one record can be joined to others by any separator.
    // The time goes in as given: a test that wants it quoted passes the quotes too. Item 12 is the
    // number 12, which the layout test relies on.
    return std::to_string(line) + "," + time + ",3," + lat + "," + lon + ",6.5,7.25,8,9,10,11,12,13.5";
}

// Every test gets a fixture of its own, and with it an empty folder, so files of the same name in
// two tests cannot meet.
class TrackReader : public testing::Test {
protected:
    // Writes the bytes under the given name in the test's folder and returns the full path.
    // Writing the same name again replaces the earlier content, which the loops over cases rely
    // on. The stream closes on return, so the content is flushed before a reader opens the path.
    std::string write(const std::string& name, const std::string& content)
    {
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        // Binary mode keeps "\r\n", "\x1A" and NUL bytes exactly as the case spells them, and
        // makes the file size equal to the size of the content.
        std::ofstream out(path, std::ios::binary);
        out << content;
        return path;
    }

    // Reads content that must be valid.
    // Reads content that must be valid, from a file and from memory, which must agree.
    TrackTable load(const std::string& content)
    {
        const auto result = ReadTrackFile(write("track.DAT", content));
        EXPECT_FALSE(result.error.has_value()) << (result.error ? result.error->message() : "");
        EXPECT_FALSE(result.cancelled);
        const auto inMemory = ReadTrackBytes(content, "track.DAT");
        EXPECT_FALSE(inMemory.error.has_value()) << (inMemory.error ? inMemory.error->message() : "");
        // Both tables must be there before their columns are compared. The time and the last item
        // stand for the rest: an item lost or added on one of the two paths would move item 13.
        EXPECT_TRUE(inMemory.table.has_value() && result.table.has_value()
            && inMemory.table->dblItem13 == result.table->dblItem13
            && inMemory.table->strGPSTime == result.table->strGPSTime);
        // After a failed read the caller gets a default table rather than a crash on an empty
        // optional. The failures above do not stop the test, so callers assert the count before
        // they look at records.
        return result.table.value_or(TrackTable {});
    }

    // Deleted with its content when the fixture is destroyed, which also clears away the pipe and
    // the 200 GB sparse file that tests below create.
    QTemporaryDir m_dir;
};

// The time of one record, counted from 1, as text filled up with spaces to ten characters:
// "120000" comes back as "120000" and four spaces, so expected values must hold the padding.
std::string timeOf(const TrackTable& t, std::int32_t line)
{
    return std::string(gpsTimeText(t.gpsTime(line)));
}

TEST_F(TrackReader, ReadsEveryItemIntoItsField)
{
    // The middle record puts the limits into the whole number items: -32768 and 32767 for the
    // 16-bit items 3 and 10, 2147483647 and -2147483648 for the 32-bit items 11 and 12. Its
    // neighbours are ordinary records, so a value read into the wrong row shows as well.
    const auto valid = load(record(1, "120000.00") + "\n"
        + "-7,\"120001.00\",-32768,-4447.5,0.125,6,7,8,9,32767,2147483647,-2147483648,-13\n"
        + record(3, "120002.00") + "\n");
    ASSERT_EQ(valid.count(), 3);
    // Records are counted from 1 here. The second one calls itself -7 in item 1, so its position
    // and its own number cannot be mistaken for each other.
    const TrackRecord r = valid.record(2);
    EXPECT_EQ(r.intRealLine, -7);
    EXPECT_EQ(gpsTimeText(r.strGPSTime), "120001.00 ");
    EXPECT_EQ(r.intItem3, -32768);
    EXPECT_EQ(r.dblLatitude, -4447.5);
    EXPECT_EQ(r.dblLongitude, 0.125);
    EXPECT_EQ(r.dblItem6, 6.0);
    EXPECT_EQ(r.dblItem7, 7.0);
    EXPECT_EQ(r.dblItem8, 8.0);
    EXPECT_EQ(r.dblItem9, 9.0);
    EXPECT_EQ(r.intItem10, 32767);
    EXPECT_EQ(r.lngItem11, 2147483647);
    // 2147483648 does not fit a 32-bit int before the minus sign is applied, so the literal is
    // made a 64-bit one.
    EXPECT_EQ(r.lngItem12, -2147483648LL);
    EXPECT_EQ(r.dblItem13, -13.0);
    EXPECT_EQ(valid.realLine(3), 3);
    // Compared without a tolerance: the reader must give the very double the compiler makes of the
    // same digits.
    EXPECT_EQ(valid.latitude(3), 4447.72882);
}

// One way to lay out valid records. The length of the list of times is also the number of records
// expected.
struct LayoutCase {
    std::string name;
    std::string content;
    std::vector<std::string> times; // the times of the records read, in order
};

TEST_F(TrackReader, ReadsRecordsByItemsWhateverTheLineLayout)
{
    const std::string a = record(1, "120000.00");
    const std::string b = record(2, "120001.00");
    const std::string aTime = "120000.00 ";
    const std::string bTime = "120001.00 ";
    // A line end separates items just as a comma does, and a record is complete after 13 items, so
    // it may span lines or share one. Times are cut or padded to ten characters: "120000.00012"
    // gives "120000.000". A new row must keep 12 as the twelfth item of its last record, because
    // the loop below checks that for every row.
    const LayoutCase cases[] = {
        { "LF line ends", a + "\n" + b + "\n", { aTime, bTime } },
        { "CRLF line ends", a + "\r\n" + b + "\r\n", { aTime, bTime } },
        { "CR line ends", a + "\r" + b + "\r", { aTime, bTime } },
        { "no line end after the last record", a + "\r\n" + b, { aTime, bTime } },
        { "record across two lines", "1,120000.00,3,4447.1\r\n9215.2,6,7,8,9,10,11,12,13\r\n" + b + "\r\n",
            { aTime, bTime } },
        { "two records on one line", a + "," + b + "\n", { aTime, bTime } },
        { "blank lines between and after records", "\n" + a + "\r\n\r\n  \t\r\n" + b + "\r\n\r\n \n",
            { aTime, bTime } },
        { "spaces and tabs before and after items",
            " 1 ,\t120000.00, 3 ,  4447.1\t, 9215.2,6,7,8,9,10,11,12,13 \n" + b, { aTime, bTime } },
        { "quoted time holding commas", "1,\"12:00,00.5\",3,4,5,6,7,8,9,10,11,12,13\n", { "12:00,00.5" } },
        { "blanks after the closing quote", "1, \"12:00:00\"  ,3,4,5,6,7,8,9,10,11,12,13\n",
            { "12:00:00  " } },
        { "quoted empty time", "1,\"\",3,4,5,6,7,8,9,10,11,12,13\n", { "          " } },
        { "unquoted empty time", "1,,3,4,5,6,7,8,9,10,11,12,13\n", { "          " } },
        { "12-character time is cut to 10", "1,120000.00012,3,4,5,6,7,8,9,10,11,12,13\n", { "120000.000" } },
        { "quoted 12-character time is cut to 10", "1,\"12:00:00.001\",3,4,5,6,7,8,9,10,11,12,13\n",
            { "12:00:00.0" } },
        { "6-character time is padded", "1,120000,3,4,5,6,7,8,9,10,11,12,13\n", { "120000    " } },
        { "unquoted time keeps inner spaces", "1,12 00 00,3,4,5,6,7,8,9,10,11,12,13\n", { "12 00 00  " } },
        { "byte order mark before the first item", "\xEF\xBB\xBF" + a + "\n", { aTime } },
        { "8-bit characters in the time", "1,12\xE9\xFF,3,4,5,6,7,8,9,10,11,12,13\n",
            { "12\xE9\xFF      " } },
        { "end-of-file mark after the last record", a + "\r\n" + b + "\r\n\x1A", { aTime, bTime } },
        { "NUL padding after the last record", a + "\r\n" + b + "\r\n" + std::string(4096, '\0'), { aTime, bTime } },
        { "mark, padding and line ends after the last record", a + "\n" + b + "\n\x1A\r\n\0\0\x1A \n",
            { aTime, bTime } },
        { "end-of-file mark after blank lines", a + "\n" + b + "\n\n\n\x1A", { aTime, bTime } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = load(c.content);
        // Asserted, not just expected: with fewer records than times the loop below would ask for
        // records the table does not hold.
        ASSERT_EQ(t.count(), static_cast<std::int32_t>(c.times.size()));
        // The expected times are indexed from 0, the records from 1.
        for (std::size_t i = 0; i < c.times.size(); ++i)
            EXPECT_EQ(timeOf(t, static_cast<std::int32_t>(i + 1)), c.times[i]);
        EXPECT_EQ(t.lngItem12.back(), 12); // every item landed in its own field
    }
}

TEST_F(TrackReader, RoundsWholeNumberItemsWrittenWithAFraction)
{
    // Halves go to the even neighbour: 7.5 becomes 8, 6.5 becomes 6 and -2.5 becomes -2. Rounding
    // halves away from zero would give 7 and -3 for the last two, and cutting off the fraction
    // would give 7 for 7.5 and 7.6.
    const auto t = load("7.5,t,6.5,1,2,3,4,5,6,12.0,-2.5,7.6,1\n");
    ASSERT_EQ(t.count(), 1);
    // The columns are plain vectors indexed from 0, unlike the accessors that take a record
    // number.
    EXPECT_EQ(t.intRealLine[0], 8);
    EXPECT_EQ(t.intItem3[0], 6);
    EXPECT_EQ(t.intItem10[0], 12);
    EXPECT_EQ(t.lngItem11[0], -2);
    EXPECT_EQ(t.lngItem12[0], 8);
}

TEST_F(TrackReader, LoadsEveryRecordOfALongFile)
{
    // More than 32767, so that a record number kept in 16 bits anywhere on the way would wrap
    // round and show.
    constexpr int records = 40000;
    std::string content;
    // The record's number goes into the line number, the time and the latitude, so each of these
    // columns tells by itself whether its row is the right one.
    for (int i = 1; i <= records; ++i)
        content += record(i, "\"T" + std::to_string(i) + "\"", std::to_string(i) + ".00001") + "\r\n";
    const auto t = load(content);
    ASSERT_EQ(t.count(), records);
    for (const int line : { 1, 32767, 32768, 35000, 35001, records }) {
        SCOPED_TRACE(line);
        EXPECT_EQ(t.realLine(line), line);
        EXPECT_EQ(t.latitude(line), line + 0.00001);
        // Only the "T" and the digits are compared, hence one character more than the number has
        // digits. For 40000 that is "T40000", and the padding up to ten characters is left out.
        EXPECT_EQ(timeOf(t, line).substr(0, std::to_string(line).size() + 1), "T" + std::to_string(line));
    }
}

// The file is read in blocks of 1 MiB: a line end, a quoted time or a number cut by the end of a
// block must read as if it were whole, and lines must still be counted right (a "\r\n" cut in two
// is one line end). Shifting the records by one byte at a time puts every character of a record at
// the cut once.
TEST_F(TrackReader, ReadsItemsCutByTheEndOfABlock)
{
    constexpr std::size_t block = std::size_t { 1 } << 20;
    const std::string line = "12345,\"12:00,00.5\",3,4447.72882,9215.1,6,7,8,9,10,11,12,13.25\r\n";
    // The division rounds down, so two more records carry the content past the first block. With
    // lines of 63 bytes that makes 16646 records or 1048698 bytes, and the block ends 122 bytes
    // before the content does when the shift is 0.
    const std::size_t perBlock = block / line.size() + 2;
    for (std::size_t shift = 0; shift < line.size(); ++shift) {
        SCOPED_TRACE(shift);
        // Blanks before the first item add neither an item nor a line, so the shift moves the cut
        // and changes nothing that is expected.
        std::string content(shift, ' ');
        for (std::size_t i = 0; i < perBlock; ++i)
            content += line;
        const auto t = load(content);
        ASSERT_EQ(t.count(), static_cast<std::int32_t>(perBlock));
        for (std::int32_t k = 1; k <= t.count(); ++k) {
            // A plain comparison with one failure at the first misread record: the shifts together
            // go through about a million records, and one bad cut could otherwise report thousands
            // of them.
            if (t.realLine(k) != 12345 || timeOf(t, k) != "12:00,00.5" || t.latitude(k) != 4447.72882
                || t.dblItem13[static_cast<std::size_t>(k - 1)] != 13.25) {
                FAIL() << "record " << k << " misread";
            }
        }

        // Each good record is one line, so the bad one has the same number as record and as line.
        // Were a "\r\n" cut by the block counted as two line ends, the line would come out one too
        // high.
        const auto bad = ReadTrackFile(write("bad.DAT", content + "1,t,3,4,x,6,7,8,9,10,11,12,13\r\n"));
        ASSERT_TRUE(bad.error.has_value());
        EXPECT_EQ(bad.error->record, static_cast<std::int64_t>(perBlock + 1));
        EXPECT_EQ(bad.error->line, static_cast<std::int64_t>(perBlock + 1));
        EXPECT_EQ(bad.error->item, 5);
    }
}

// One invalid file and the error it must give. Record, line and item count from 1 and are all 0
// when the file holds no record to point at. The text found is given as the message shows it:
// special bytes escaped, long items cut after 40 characters and ended with "...".
struct BadCase {
    std::string name;
    std::string content;
    Kind kind;
    std::int64_t record;
    std::int64_t line;
    int item;
    std::string expected; // part of the message after "expected"
    std::string found;
};

TEST_F(TrackReader, RefusesAnInvalidFileSayingWhereAndWhy)
{
    const std::string good = record(1, "120000.00") + "\r\n";
    const BadCase cases[] = {
        { "letters in a number", good + good + "\r\n3,t,3,4447.1,92x5.1,6,7,8,9,10,11,12,13\r\n",
            Kind::NotANumber, 3, 4, 5, "a number", "92x5.1" },
        { "empty item between commas", good + "2,t,3,,5,6,7,8,9,10,11,12,13\n", Kind::NotANumber, 2, 2, 4,
            "a number", "" },
        { "comma before a line end", good + "2,t,3,4,\n5,6,7,8,9,10,11,12,13\n", Kind::NotANumber, 2, 2, 5,
            "a number", "" },
        { "comma after the last record", good + "2,t,3,4,5,6,7,8,9,10,11,12,13,", Kind::NotANumber, 3, 2, 1,
            "a number", "" },
        { "16-bit item too large", good + "2,t,40000,4,5,6,7,8,9,10,11,12,13\n", Kind::OutOfRange, 2, 2, 3,
            "a whole number from -32768 to 32767", "40000" },
        { "16-bit item rounding out of range", "1,t,3,4,5,6,7,8,9,32767.5,11,12,13\n", Kind::OutOfRange, 1, 1,
            10, "a whole number from -32768 to 32767", "32767.5" },
        { "32-bit item too large", "1,t,3,4,5,6,7,8,9,10,3000000000,12,13\n", Kind::OutOfRange, 1, 1, 11,
            "a whole number from -2147483648 to 2147483647", "3000000000" },
        { "line number too large", "2147483648,t,3,4,5,6,7,8,9,10,11,12,13\n", Kind::OutOfRange, 1, 1, 1,
            "a whole number from -2147483648 to 2147483647", "2147483648" },
        { "whole number of more digits than any integer",
            "1,t,3,4,5,6,7,8,9,10,11," + std::string(30, '9') + ",13\n", Kind::OutOfRange, 1, 1, 12,
            "a whole number from -2147483648 to 2147483647", std::string(30, '9') },
        { "whole number item holding text", "1,t,x3,4,5,6,7,8,9,10,11,12,13\n", Kind::NotANumber, 1, 1, 3,
            "a number", "x3" },
        { "number beyond a double", "1,t,3,4," + std::string(400, '9') + ",6,7,8,9,10,11,12,13\n",
            Kind::OutOfRange, 1, 1, 5, "a number of a size a double holds", std::string(40, '9') + "..." },
        { "quote around a number", "1,t,3,\"4\",5,6,7,8,9,10,11,12,13\n", Kind::NotANumber, 1, 1, 4,
            "a number", "\\\"4\\\"" },
        { "unclosed quote", good + "2,\"12:00:00,3,4,5,6,7,8,9,10,11,12,13\r\n" + good, Kind::UnclosedQuote,
            2, 2, 2, "a closing quote on the same line", "\\\"12:00:00,3,4,5,6,7,8,9,10,11,12,13" },
        { "unclosed quote at the end of the file", "1,\"12:00", Kind::UnclosedQuote, 1, 1, 2,
            "a closing quote on the same line", "\\\"12:00" },
        { "text after the closing quote", "1,\"12:00\"x,3,4,5,6,7,8,9,10,11,12,13\n", Kind::TextAfterQuote, 1,
            1, 2, "a comma or a line end after the closing quote", "x" },
        { "file ending inside a record", good + good + "3,t,3,4,5,6,7\n", Kind::EndInsideRecord, 3, 3, 8,
            "13 items in the record", "the end of the file after item 7" },
        { "line short of an item shifts the next record", "1,t,3,4,5,6,7,8,9,10,11,12\n" + good,
            Kind::EndInsideRecord, 2, 2, 13, "13 items in the record", "the end of the file after item 12" },
        { "8-bit and control characters are shown escaped", "1,t,3,4\xB0\x01,5,6,7,8,9,10,11,12,13\n",
            Kind::NotANumber, 1, 1, 4, "a number", "4\\xB0\\x01" },
        { "item running on for more than a block", "1,t,3," + std::string(3 << 20, '4'), Kind::ItemTooLong, 1,
            1, 4, "an item of at most 1048576 characters", std::string(40, '4') + "..." },
        { "end-of-file mark followed by a record", good + "\x1A" + good, Kind::NotANumber, 2, 2, 1, "a number",
            "\\x1A1" },
        { "NUL padding before a record", good + std::string(5, '\0') + "\r\n" + good, Kind::NotANumber, 2, 2, 1,
            "a number", "\\x00\\x00\\x00\\x00\\x00" },
        { "NUL in a record", "1,t,3,4" + std::string(1, '\0') + ",5,6,7,8,9,10,11,12,13\n", Kind::NotANumber, 1, 1, 4, "a number",
            "4\\x00" },
        { "end-of-file mark before any record", "\x1A", Kind::NotANumber, 1, 1, 1, "a number", "\\x1A" },
        { "end-of-file mark inside a record", "1,t,3,4,5,6,7\r\n\x1A", Kind::NotANumber, 1, 2, 8, "a number",
            "\\x1A" },
        { "empty file", "", Kind::NoRecord, 0, 0, 0, "at least one record", "an empty file" },
        { "only blank lines", " \r\n\t\r\n\r\n", Kind::NoRecord, 0, 0, 0, "at least one record",
            "only blank lines" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("bad.DAT", c.content);
        const auto result = ReadTrackFile(path);
        EXPECT_FALSE(result.table.has_value());
        EXPECT_FALSE(result.cancelled);
        // Stops here when there is no error, since the next line dereferences it.
        ASSERT_TRUE(result.error.has_value());
        const TrackReadError& e = *result.error;
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.file, path);
        EXPECT_EQ(e.record, c.record);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.item, c.item);
        EXPECT_EQ(e.expected, c.expected);
        EXPECT_EQ(e.found, c.found);
        const std::string m = e.message();
        // The path is passed as the name of the bytes in memory, so both ways of reading must
        // produce the same message down to the file name.
        const auto inMemory = ReadTrackBytes(c.content, path);
        ASSERT_TRUE(inMemory.error.has_value());
        EXPECT_EQ(inMemory.error->message(), m);
        EXPECT_NE(m.find("\"" + path + "\""), std::string::npos) << m;
        EXPECT_NE(m.find("expected " + c.expected), std::string::npos) << m;
        // A file without any record has no place to name, so there is nothing to look for.
        if (c.record > 0) {
            // The text searched for ends at the item number, because the message may go on with
            // the item's name in brackets. As "item 1" is also found in "item 13", the exact
            // number rests on the check of the field above.
            EXPECT_NE(m.find("record " + std::to_string(c.record) + " (line " + std::to_string(c.line)
                          + "), item " + std::to_string(c.item)),
                std::string::npos)
                << m;
        }
    }
}

TEST_F(TrackReader, MessageNamesFileRecordLineAndItem)
{
    const std::string path = write("drive.DAT",
        "1,a,3,4,5,6,7,8,9,10,11,12,13\n2,b,3,4,5,6,7,8,9,10,11,12,13\n\n"
        "3,c,3,4447.1,92x5.1,6,7,8,9,10,11,12,13\n");
    const auto result = ReadTrackFile(path);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->message(),
        "\"" + path + "\", record 3 (line 4), item 5 (longitude): expected a number, found \"92x5.1\"");

    // The place named is the first item missing, 8, while the text found names the last one
    // present, 7.
    const std::string cut = write("cut.DAT", "1,a,3,4,5,6,7\n");
    EXPECT_EQ(ReadTrackFile(cut).error->message(),
        "\"" + cut
            + "\", record 1 (line 1), item 8: expected 13 items in the record, found the end of the file "
              "after item 7");

    // The length is given because a string built from the bare literal would end at the NUL. The
    // 30 counts the NUL and the line end, so it must change with the text.
    const std::string nul = write("nul.DAT", std::string("1,t,3,4,\0,6,7,8,9,10,11,12,13\n", 30));
    EXPECT_EQ(ReadTrackFile(nul).error->message(),
        "\"" + nul + "\", record 1 (line 1), item 5 (longitude): expected a number, found \"\\x00\"");

    // The file holds a single backslash here. The message doubles it and puts one before the
    // quote, so a backslash from the file cannot be taken for the start of an escape such as
    // "\x00". With the quote left open, the item found runs to the end of the line, comma
    // included.
    const std::string quote = write("quote.DAT", "1,\"12\\00,3\n");
    EXPECT_EQ(ReadTrackFile(quote).error->message(),
        "\"" + quote
            + "\", record 1 (line 1), item 2 (GPS time): expected a closing quote on the same line, "
              "found \"\\\"12\\\\00,3\"");
}

TEST_F(TrackReader, RefusesAFileThatCannotBeOpened)
{
    const std::string missing = m_dir.filePath("missing.DAT").toStdString();
    // A folder is tried as well as a missing file because on POSIX systems opening a folder for
    // reading can succeed, so a failed open alone would not catch it.
    const std::string folder = m_dir.path().toStdString();
    for (const auto& path : { missing, folder }) {
        SCOPED_TRACE(path);
        const auto result = ReadTrackFile(path);
        EXPECT_FALSE(result.table.has_value());
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->kind, Kind::CannotOpen);
        EXPECT_EQ(result.error->record, 0);
        // Searching backwards from position 0 can match only at the very start, so this checks how
        // the message begins and leaves the reason after it open.
        EXPECT_EQ(result.error->message().rfind("\"" + path + "\" cannot be opened: ", 0), 0u)
            << result.error->message();
    }
}

TEST_F(TrackReader, ReportsProgressAndCanBeCancelled)
{
    std::string content;
    // Content of 3.5 million bytes takes four blocks of 1 MiB, which is where the minimum of four
    // progress reports below comes from.
    while (content.size() < 3'500'000)
        content += record(static_cast<int>(content.size() % 30000), "120000.00") + "\n";
    const std::string path = write("long.DAT", content);
    const auto total = static_cast<std::int64_t>(content.size());

    std::vector<std::int64_t> done;
    // The callback gets the bytes read so far and the size of the file, and returns true to go on.
    const auto whole = ReadTrackFile(path, [&](std::int64_t bytes, std::int64_t of) {
        EXPECT_EQ(of, total);
        done.push_back(bytes);
        return true;
    });
    ASSERT_TRUE(whole.table.has_value());
    ASSERT_GE(done.size(), 4u);
    // Equal neighbours pass: progress may stand still between two reports but may not go back.
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), total);

    int calls = 0;
    // The first call returns true and the second false. The count staying at 2 shows that the
    // reader did not call again after it was told to stop.
    const auto stopped = ReadTrackFile(path, [&](std::int64_t, std::int64_t) { return ++calls < 2; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.table.has_value());
    // Cancelling is an outcome of its own: neither a table nor an error comes back.
    EXPECT_FALSE(stopped.error.has_value());
    EXPECT_EQ(calls, 2);
}

TEST_F(TrackReader, RefusesWhatIsNoRegularFileWithoutWaitingOnIt)
{
    // A named pipe with no writer: opening it for reading would wait for good.
    const std::string pipe = m_dir.filePath("pipe.DAT").toStdString();
    // Asserted, because without the pipe the read below would fail for another reason, a missing
    // file.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Reading "/dev/zero" would not wait but would not end either, so both kinds have to be
    // refused by what they are, before their content is read.
    const struct {
        std::string path;
        std::string why;
    } cases[] = { { pipe, "it is a named pipe, not a regular file" },
        { "/dev/zero", "it is a device, not a regular file" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = ReadTrackFile(c.path);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->kind, Kind::CannotOpen);
        EXPECT_EQ(result.error->message(), "\"" + c.path + "\" cannot be opened: " + c.why);
    }
}

TEST_F(TrackReader, SkipsPaddingAfterTheLastRecordOverManyBlocks)
{
    std::string content;
    int n = 0;
    // The records end inside the second block, so 3 MiB of padding fills whole blocks after it
    // with nothing but NUL bytes.
    while (content.size() < 1'500'000)
        content += record(++n, "120000.00") + "\r\n";
    EXPECT_EQ(load(content + std::string(3 << 20, '\0')).count(), n);

    // One character after the padding makes all of it the start of an item, the first of record n
    // + 1. The error is then that this is not a number, although the run is longer than the
    // 1048576 characters an item may have.
    content += std::string(3 << 20, '\0') + "1";
    const auto bad = ReadTrackFile(write("padded.DAT", content));
    ASSERT_TRUE(bad.error.has_value());
    EXPECT_EQ(bad.error->kind, Kind::NotANumber);
    EXPECT_EQ(bad.error->record, n + 1);
    std::string forty;
    // The limit of 40 counts bytes of the item, not characters shown: each NUL takes four, so 160
    // characters stand before the dots.
    for (int i = 0; i < 40; ++i)
        forty += "\\x00";
    EXPECT_EQ(bad.error->found, forty + "...");
}

// A file cut short while it is read, at a record boundary, would otherwise read as whole.
TEST_F(TrackReader, RefusesAFileThatShrinksWhileRead)
{
    std::string content;
    while (content.size() < 3'000'000)
        content += record(7, "120000.00") + "\r\n";
    const std::string path = write("shrinking.DAT", content);
    // Rounds 2,000,000 down to a whole number of records, all of the same length. A cut inside a
    // record would be refused anyway as an incomplete record; at a boundary only the size gives it
    // away. With records of 64 bytes the cut keeps 31250 of them, and the message names record
    // 31251.
    const std::size_t cut = (2'000'000 / (content.find('\n') + 1)) * (content.find('\n') + 1);
    int calls = 0;
    const auto result = ReadTrackFile(path, [&](std::int64_t, std::int64_t) {
        // The file is cut at the first report, while more than the first block is still to be
        // kept, and later calls leave it alone. The message expected below holds the size from
        // before the cut.
        if (++calls == 1) {
            // An ASSERT cannot stand here, since it returns without a value and this lambda
            // returns a bool.
            EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0);
        }
        return true;
    });
    EXPECT_FALSE(result.table.has_value());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->kind, Kind::CannotRead);
    EXPECT_EQ(result.error->message(),
        "\"" + path + "\", record " + std::to_string(cut / (content.find('\n') + 1) + 1)
            + ": reading stopped: the file changed while it was read: it had " + std::to_string(content.size())
            + " bytes at the start and " + std::to_string(cut) + " were read");
}

// A sparse file of 200 GB that starts like a track: its columns could never fit in memory, and it is
// refused at once instead of aborting on a failed reservation.
TEST_F(TrackReader, RefusesAFileTooLargeForMemoryAtOnce)
{
    std::string content;
    while (content.size() < 2'000'000)
        content += record(7, "120000.00") + "\r\n";
    const std::string path = write("huge.DAT", content);
    // Growing a file with truncate adds zeros that take no disk space where the file system
    // supports holes. The product starts with an off_t because it would overflow an int.
    ASSERT_EQ(::truncate(path.c_str(), off_t { 200 } * 1000 * 1000 * 1000), 0);
    const auto result = ReadTrackFile(path);
    EXPECT_FALSE(result.table.has_value());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->kind, Kind::TooLarge);
    const std::string m = result.error->message();
    // The amounts of memory differ between computers, so just the text around them is checked. The
    // file size is fixed: 200,000,000,000 bytes divided by 2^30 is 186.3, shown as 186 GiB.
    EXPECT_NE(m.find("expected a track that fits in this computer's memory ("), std::string::npos) << m;
    EXPECT_NE(m.find("found a file of 186 GiB, whose records would take about "), std::string::npos) << m;
}

} // namespace
