/*
 * Pins down the exact text of the log's header and data lines, blanks included, and the limits of
 * the fixation buttons. Header and data lines are composed apart from each other, so one test lays
 * a finished line against the column heads to show that they agree.
 */
#include "log/logline.h"

#include <gtest/gtest.h>

namespace rira {
namespace {

    TEST(LogHeaderLines, NameBothFilesAndEndEachLineWithACarriageReturn)
    {
        // The label "Data File:" has two blanks after it so that both names start in column 12.
        const QStringList expected {
            "Fixation-Log\r",
            "Video File: C:/drives/run 7.mpg\r",
            "Data File:  C:/drives/run7.DAT\r",
            "\r",
            "sign fix   dist  video   data  memo\r",
            "---- ---   ----  -----   ----  ----\r",
        };
        EXPECT_EQ(LogHeaderLines("C:/drives/run 7.mpg", "C:/drives/run7.DAT"), expected);
        // No video chosen yet: nothing after the label.
        EXPECT_EQ(LogHeaderLines("", "x.DAT").at(1), "Video File: \r");
    }

    TEST(ComposeLogLine, PutsEachFieldUnderItsHead)
    {
        struct Case {
            const char* what;
            LogLineFields fields;
            const char* expected;
        };
        // The sign post keeps its first two characters and the distance its first seven, which
        // cuts off " m" and turns 12345.68 into 12345.6 without rounding. Fixation is padded on
        // the left to 2 places and the frames to 5, with two blanks between fields. Longer numbers
        // are not cut but push the rest right, and an empty sign post or distance is not padded,
        // so the rest moves left.
        const Case cases[] = {
            { "worked example", { "04 - State", "3", "0243.61 m", "1234", "412", "glance at sign" },
                "04   3  0243.61   1234    412  glance at sign\r" },
            { "no sign post: the rest moves two left", { "", "3", "0243.61 m", "1234", "412", "m" },
                "   3  0243.61   1234    412  m\r" },
            { "empty distance: the rest moves seven left", { "04 - State", "3", "", "1234", "412", "m" },
                "04   3     1234    412  m\r" },
            { "five-digit distance keeps one decimal", { "01 - S7", "3", "12345.68 m", "1", "1", "" },
                "01   3  12345.6      1      1  \r" },
            { "short sign post text", { "7", "3", "0243.61 m", "1", "1", "" },
                "7   3  0243.61      1      1  \r" },
            { "fixation 10 fills its field", { "04 - State", "10", "0243.61 m", "1", "1", "" },
                "04  10  0243.61      1      1  \r" },
            { "fixation 123 is written whole", { "04 - State", "123", "0243.61 m", "1", "1", "" },
                "04  123  0243.61      1      1  \r" },
            { "frame 98765 fills its field", { "04 - State", "1", "0243.61 m", "98765", "35000", "" },
                "04   1  0243.61  98765  35000  \r" },
            { "frame 123456 pushes the rest right", { "04 - State", "1", "0243.61 m", "123456", "412", "x" },
                "04   1  0243.61  123456    412  x\r" },
            { "memo kept whole with its spaces", { "19 - H5", "1", "0000.00 m", "0", "1", "  two  spaces " },
                "19   1  0000.00      0      1    two  spaces \r" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(ComposeLogLine(c.fields), QString::fromUtf8(c.expected));
        }
    }

    TEST(ComposeLogLine, WorkedExampleStandsUnderTheColumnHeads)
    {
        const QString line
            = ComposeLogLine({ "04 - State", "3", "0243.61 m", "1234", "412", "glance at sign" });
        // Index 4 is the row of heads, after the title, the two file names and the blank line.
        const QString heads = LogHeaderLines("", "").at(4);
        // Each field ends in the column where its head ends or starts where it starts.
        EXPECT_EQ(line.mid(0, 2), "04");
        EXPECT_EQ(line.mid(4, 2), " 3");
        EXPECT_EQ(line.mid(8, 7), "0243.61");
        EXPECT_EQ(line.mid(17, 5), " 1234");
        EXPECT_EQ(line.mid(24, 5), "  412");
        // Has no length, so it also proves that nothing follows the carriage return.
        EXPECT_EQ(line.mid(31), "glance at sign\r");
        EXPECT_EQ(heads.indexOf("memo"), 31);
    }

    // Down stops at 1 and up stops at 10, but neither applies the other's limit: 15 goes down to
    // 14, and -3 goes up to -2.
    TEST(FixationButtons, EachClampsOnItsOwnSideWithoutOverflow)
    {
        struct Case {
            std::int16_t from, down, up;
        };
        // The last two rows are the ends of the 16-bit range. A step that wrapped would turn
        // -32768 into 32767 going down, or 32767 into -32768 going up, and slip past the limit.
        const Case cases[] = {
            { 1, 1, 2 },
            { 10, 9, 10 },
            { 15, 14, 10 },
            { 0, 1, 1 },
            { -3, 1, -2 },
            { 2, 1, 3 },
            { -32768, 1, -32767 },
            { 32767, 32766, 10 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.from);
            EXPECT_EQ(FixationDown(c.from), c.down);
            EXPECT_EQ(FixationUp(c.from), c.up);
        }
    }

} // namespace
} // namespace rira
