// Damaged and foreign input: each refused with the file, the line and column where it is at fault,
// and the reason.
#include "gazefixtures.h"

#include "gaze/gazeread.h"
#include "gaze/textlines.h"

#include <gtest/gtest.h>

namespace {

using rira::test::ExportFolder;
using rira::test::Lines;

// One file put into the case's folder before the read.
struct File {
    std::string name;
    std::string bytes;
    // Left false for a .gz whose bytes must land on disk just as given, such as the one that is
    // not compressed.
    bool gzip = false;
};

// An input and the error it must give. The entries are filled in by position, so the order of the
// fields matters; columns comes last with a default, so that only the plain tables name it.
struct Case {
    const char* what;
    // Empty for the missing file: the folder exists but nothing is in it.
    std::vector<File> files;
    // Empty opens the folder itself, since ExportFolder::path gives the folder for an empty name.
    std::string open; // relative to the folder
    std::string file; // the file named in the error, relative
    std::int64_t line; // -1: not checked (where a cut stream ends depends on the compressor)
    // Counted from 1; 0 where no column is named. Unlike the line, it has no value that turns the
    // check off.
    std::int64_t column; // the field of a table, the character of a JSON or a text line
    std::string reason; // a part of it
    // The names of the time, x and y columns, for a table that is of no known export kind.
    std::optional<rira::GazeTableColumns> columns = std::nullopt;
};

// Six columns with the time third: a bad time is expected at column 3, and a row of five fields is
// one too few.
const std::string kNeonHeader = "section id,recording id,timestamp [ns],gaze x [px],gaze y [px],worn";
// Frame times without a fault, so that a case built on them can fail only through its gaze.csv.
const std::string kNeonWorld = Lines({ "timestamp [ns]", "1670410000000000000", "1670410000033333333" });
const std::string kPupilWorld = Lines({ "# timestamps [seconds],pts", "10.0,0", "10.04,1" });
// norm_pos_x is the fourth field, hence column 4 for the NaN position.
const std::string kPupilHeader = "gaze_timestamp,world_index,confidence,norm_pos_x,norm_pos_y";

// The time is spliced in as text and unquoted, so it must already be a valid JSON number; the
// digits reach the reader exactly as the case writes them.
std::string g3(const std::string& t)
{
    return "{\"type\":\"gaze\",\"timestamp\":" + t + ",\"data\":{\"gaze2d\":[0.5,0.5]}}";
}

// A million commas make 1,000,001 empty fields. They stand on the third line, after a header and a
// good row, so the limit on columns is what refuses the file.
std::string manyColumns()
{
    std::string line(1'000'000, ',');
    return Lines({ "t,x,y", "0,0.5,0.5", line });
}

std::vector<Case> cases()
{
    const rira::GazeTableColumns txy { "t", "x", "y" };
    return {
        { "a file of another kind", { { "other.csv", Lines({ "a,b", "1,2" }) } }, "other.csv", "other.csv", 0,
            0, "is not an eye-tracking export this program reads" },
        { "a folder with none of the files", { { "notes.txt", "hello\n" } }, "", "", 0, 0,
            "is a folder with no eye-tracking export" },
        { "a missing file", {}, "nowhere.tsv", "nowhere.tsv", 0, 0, "does not exist" },
        { "a truncated .gz", { { "gazedata.gz", "", false } }, // written below
            "", "gazedata.gz", -1, 0, "truncated" },
        { "a JSON line that is not one",
            { { "gazedata.gz",
                Lines({ g3("0.01"), "{\"type\":\"gaze\",\"timestamp\":0.02,\"data\":{\"gaze2d\":[0.5,}}" }),
                true } },
            "", "gazedata.gz", 2, 56, "is not a JSON object" },
        { "times going backwards", { { "gazedata.gz", Lines({ g3("0.01"), g3("0.03"), g3("0.02") }), true } },
            "", "gazedata.gz", 3, 0, "the gaze times go back: 0.02 comes after 0.03" },
        { "a NaN position",
            { { "world_timestamps.csv", kPupilWorld },
                { "gaze_positions.csv",
                    Lines({ kPupilHeader, "10.0,0,0.9,0.5,0.5", "10.01,0,0.9,nan,0.5" }) } },
            "", "gaze_positions.csv", 3, 4, "\"nan\" is not a finite number" },
        { "an infinite position", { { "plain.csv", Lines({ "t,x,y", "0,0.5,0.5", "0.1,inf,0.5" }) } },
            "plain.csv", "plain.csv", 3, 2, "\"inf\" is not a finite number", txy },
        { "a line of a million columns", { { "plain.csv", manyColumns() } }, "plain.csv", "plain.csv", 3, 0,
            "more than 10000 columns", txy },
        { "nanoseconds through a spreadsheet",
            { { "world_timestamps.csv", kNeonWorld },
                { "gaze.csv",
                    Lines({ kNeonHeader, "s,r,1670410000000000000,1,2,1", "s,r,1.67041E+18,1,2,1" }) } },
            "", "gaze.csv", 3, 3, "spreadsheet" },
        { "a file that is not UTF-8",
            { { "lab.tsv",
                Lines({ "Recording timestamp\tSensor\tGaze point X\tGaze point Y\tParticipant",
                    "1\tEye Tracker\t1\t1\tJos\xE9" }) } },
            "lab.tsv", "lab.tsv", 2, 22, "is not UTF-8 text: byte 0xE9" },
        { "UTF-16 text", { { "lab.tsv", std::string("\xFF\xFER\0e\0", 6) } }, "lab.tsv", "lab.tsv", 1, 0,
            "is UTF-16 text" },
        { "a row with a field too few",
            { { "world_timestamps.csv", kNeonWorld },
                { "gaze.csv", Lines({ kNeonHeader, "s,r,1670410000000000000,1,2" }) } },
            "", "gaze.csv", 2, 0, "has 5 fields where the header names 6 columns" },
        { "frame times that do not go forward",
            { { "world_timestamps.csv", Lines({ "# timestamps [seconds],pts", "10.0,0", "10.0,1" }) },
                { "gaze_positions.csv", Lines({ kPupilHeader }) } },
            "", "world_timestamps.csv", 3, 1, "frame times must go forward" },
        // The time columns of both folder exports, read by the same code in the unit each writes.
        { "Cloud frame times that do not go forward",
            { { "world_timestamps.csv",
                  Lines({ "timestamp [ns]", "1670410000033333333", "1670410000000000000" }) },
                { "gaze.csv", Lines({ kNeonHeader }) } },
            "", "world_timestamps.csv", 3, 1,
            "frame times must go forward, and 1670410000000000000 does not follow 1670410000033333333" },
        { "Cloud frame times through a spreadsheet",
            { { "world_timestamps.csv", Lines({ "timestamp [ns]", "1.67041E+18" }) },
                { "gaze.csv", Lines({ kNeonHeader }) } },
            "", "world_timestamps.csv", 2, 1, "spreadsheet" },
        { "Cloud gaze times going back",
            { { "world_timestamps.csv", kNeonWorld },
                { "gaze.csv",
                    Lines({ kNeonHeader, "s,r,1670410000000000002,1,2,1",
                        "s,r,1670410000000000001,1,2,1" }) } },
            "", "gaze.csv", 3, 3,
            "the gaze times go back: 1670410000000000001 comes after 1670410000000000002 on the line "
            "before" },
        { "Pupil Player gaze times going back",
            { { "world_timestamps.csv", kPupilWorld },
                { "gaze_positions.csv",
                    Lines({ kPupilHeader, "-10.000000002,0,0.9,0.5,0.5", "-10.0000000021,0,0.9,0.5,0.5",
                        "-10.000000003,0,0.9,0.5,0.5" }) } },
            "", "gaze_positions.csv", 4, 1,
            "the gaze times go back: -10.000000003 comes after -10.000000002 on the line before" },
        { "Pupil Player frame times empty",
            { { "world_timestamps.csv", Lines({ "# timestamps [seconds],pts" }) },
                { "gaze_positions.csv", Lines({ kPupilHeader }) } },
            "", "world_timestamps.csv", 0, 0, "holds no frame time" },
        { "Glasses 2 gaze without a vts packet",
            { { "livedata.json.gz", Lines({ "{\"ts\":1,\"s\":0,\"gp\":[0.5,0.5]}" }), true } }, "",
            "livedata.json.gz", 0, 0, "no vts packet" },
        { "Glasses 2 time beyond any recording",
            { { "livedata.json.gz",
                Lines({ "{\"ts\":1,\"vts\":0}", "{\"ts\":1.01111e94,\"s\":0,\"gp\":[0.5,0.5]}" }), true } },
            "", "livedata.json.gz", 2, 0, "beyond any time in microseconds" },
        { "a .gz that is not compressed", { { "gazedata.gz", g3("0.1") } }, "", "gazedata.gz", 0, 0,
            "is not gzip-compressed" },
        { "Pro Lab gaze in pixels with no size known",
            { { "lab.tsv",
                Lines({ "Recording timestamp\tSensor\tGaze point X\tGaze point Y",
                    "1\tEye Tracker\t1\t1" }) } },
            "lab.tsv", "lab.tsv", 2, 3, "neither the export" },
    };
}

class BadInput : public ::testing::TestWithParam<Case> { };

// Writes the case's files, reads them through the public entry, then checks each part of the error
// on its own, so that a failure shows which part is off.
TEST_P(BadInput, RefusedNamingWhereAndWhy)
{
    const Case& c = GetParam();
    // A new folder for each case, removed with its files when the test ends; no case sees
    // another's files.
    ExportFolder dir;
    for (const File& f : c.files) {
        // Picked out by the case's text: change that text in the table and it must change here
        // too, or an empty, uncompressed file is written instead.
        if (std::string_view(c.what) == "a truncated .gz") {
            std::vector<std::string> lines;
            // Times from 0 to 19.99 s in rising order, so that the cut is the only fault. The
            // stream also has to be longer than the 40 bytes taken off; those cover the 8-byte
            // gzip trailer and the end of the compressed data.
            for (int i = 0; i < 2000; ++i)
                lines.push_back(g3(std::to_string(i * 0.01)));
            dir.writeTruncatedGzip(f.name, Lines(lines), 40);
        } else {
            dir.write(f.name, f.bytes, f.gzip);
        }
    }
    rira::GazeReadOptions options;
    options.table = c.columns;
    const rira::GazeReadResult r = rira::ReadGazeRecording(dir.path(c.open), options);
    // An ASSERT, because the lines below dereference the error.
    ASSERT_TRUE(r.error) << c.what;
    // A refused input gives no partial recording beside its error.
    EXPECT_FALSE(r.recording);
    // Compared as whole strings, so the error must spell the path as ExportFolder::path does.
    EXPECT_EQ(r.error->file, dir.path(c.file));
    if (c.line >= 0) {
        EXPECT_EQ(r.error->line, c.line);
    }
    EXPECT_EQ(r.error->column, c.column);
    // On a mismatch the whole message is printed, as the reason alone would not show the place.
    EXPECT_NE(r.error->reason.find(c.reason), std::string::npos) << r.error->message();
}

// Test names may hold only letters, digits and underscores: "a .gz that is not compressed" becomes
// a__gz_that_is_not_compressed. Two cases that differ only in punctuation would get the same name,
// which GoogleTest refuses. The cast is needed because isalnum is undefined for negative char
// values.
INSTANTIATE_TEST_SUITE_P(Exports, BadInput, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string name;
    for (const char ch : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// The table above looks for a part of the reason; here the whole message is fixed, with the
// column's name taken from the header.
TEST(BadInputMessage, NamesFileLineColumnAndColumnName)
{
    ExportFolder dir;
    dir.write("world_timestamps.csv", kNeonWorld);
    dir.write("gaze.csv", Lines({ kNeonHeader, "s,r,1670410000000000000,1,2,1", "s,r,1.67041E+18,1,2,1" }));
    const rira::GazeReadResult r = rira::ReadGazeRecording(dir.path());
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->message(),
        dir.path("gaze.csv")
            + ", line 3, column 3 (timestamp [ns]): \"1.67041E+18\" is not written out in whole digits: a "
              "long "
              "number saved through a spreadsheet loses its last digits (export the file again and keep it "
              "away "
              "from spreadsheets)");
}

} // namespace

// Room for a file's rows is reserved from its size over the line read: a guess that is 0 where the
// size says nothing (a compressed file, nothing read yet).
TEST(TextLinesEstimate, LinesFromTheSizeOverTheLineReadAndNoneForACompressedFile)
{
    using rira::TextLines;
    rira::test::ExportFolder folder;
    folder.write("plain.csv", "t,x\n12,3\n45,6\n78,9\n");
    // The same text as plain.csv, so that compression is the only difference.
    folder.write("packed.csv.gz", "t,x\n12,3\n45,6\n78,9\n", true);
    TextLines plain = TextLines::openFile(folder.path("plain.csv"));
    // No line has been read, so there is no length to divide the size by.
    EXPECT_EQ(plain.estimatedLines(), 0u);
    ASSERT_TRUE(plain.next());
    // 19 / 4 is 4.75, cut to 4.
    EXPECT_EQ(plain.estimatedLines(), 4u); // 19 bytes over lines of 4
    TextLines packed = TextLines::openFile(folder.path("packed.csv.gz"));
    ASSERT_TRUE(packed.next());
    EXPECT_EQ(packed.estimatedLines(), 0u);
}
