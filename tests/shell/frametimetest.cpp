// The window's small pure helpers: frame times shown and typed, recent-file lists, and telling a
// dropped file's kind from its bytes.
#include "shell/frametime.h"
#include "shell/filekind.h"
#include "shell/recentfiles.h"

#include <gtest/gtest.h>

namespace rira {
namespace {

    // Gives the start of a frame in seconds, with frame 0 at 0: frame 1234 starts at 1234 * 1001 /
    // 30000 = 41.17446... s.
    std::optional<double> ntsc(std::int32_t frame)
    {
        return frame * 1001.0 / 30000.0;
    }

    TEST(FrameTime, ShownTimeIsCutToTheMillisecond)
    {
        EXPECT_EQ(framePositionText(1234, ntsc(1234)), QStringLiteral("frame 1234 / 00:00:41.174"));
        EXPECT_EQ(framePositionText(0, 0.0), QStringLiteral("frame 0 / 00:00:00.000"));
        EXPECT_EQ(framePositionText(7, std::nullopt), QStringLiteral("frame 7"));
        // Hours have no upper limit of two digits and do not wrap into days.
        EXPECT_EQ(clockText(((100 * 60 + 59) * 60 + 59) * 1000 + 999), QStringLiteral("100:59:59.999"));
        // 0.12 is held as 0.11999...: still millisecond 120.
        EXPECT_EQ(shownMilliseconds(3 * 0.04), 120);
        // Any tolerance that lifts 0.11999... to 120 ms must stay tiny, because 0.9999 ms still
        // has to be cut to 0.
        EXPECT_EQ(shownMilliseconds(0.0009999), 0);
    }

    TEST(FrameTime, TypedEntries)
    {
        // The value is a frame number for Frame and milliseconds for Time; for Invalid it is a
        // filler that is not compared.
        struct Case {
            const char* text;
            FrameEntry::Kind kind;
            std::int64_t value;
        };
        using K = FrameEntry::Kind;
        // Fraction digits count by place, so .4 is 400 ms and .05 is 50 ms. Minutes and seconds
        // stop at 59, while hours may reach 125. A fraction without a colon, a fourth fraction
        // digit, a fourth colon-separated part and a number too large for a 32-bit frame are
        // refused.
        const Case cases[] = {
            { "0", K::Frame, 0 },
            { " 1234 ", K::Frame, 1234 },
            { "01:02:03.456", K::Time, 3723456 },
            { "2:03.4", K::Time, 123400 },
            { "00:00:07", K::Time, 7000 },
            { "125:00:00.05", K::Time, 450000050 },
            { "", K::Invalid, 0 },
            { "-1", K::Invalid, 0 },
            { "1.5", K::Invalid, 0 },
            { "00:60:00", K::Invalid, 0 },
            { "00:00:60", K::Invalid, 0 },
            { "00:00:01.0001", K::Invalid, 0 },
            { "1:2:3:4", K::Invalid, 0 },
            { "12345678901", K::Invalid, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const FrameEntry e = parseFrameEntry(QString::fromLatin1(c.text));
            EXPECT_EQ(e.kind, c.kind);
            if (c.kind == K::Frame) {
                EXPECT_EQ(e.frame, c.value);
            }
            if (c.kind == K::Time) {
                EXPECT_EQ(e.milliseconds, c.value);
            }
        }
    }

    TEST(FrameTime, EveryShownTimeLeadsBackToItsFrame)
    {
        for (const double rate : { 30000.0 / 1001.0, 25.0, 24.0, 60.0 }) {
            const FrameTimeOf at = [rate](std::int32_t f) { return std::optional<double>(f / rate); };
            for (std::int32_t frame = 0; frame < 5000; ++frame) {
                // Cutting can put the shown time before the frame itself: at 30000/1001 frame 1
                // starts at 33.37 ms and is shown as 33. The way back must still give 1, though
                // comparing 33 ms with the exact time would give frame 0.
                const std::int64_t shown = shownMilliseconds(*at(frame));
                // ASSERT ends the test at the first mismatch, which spares thousands of repeated
                // failures.
                ASSERT_EQ(frameAtTime(shown, 5000, at), frame) << rate << " " << frame;
            }
        }
    }

    TEST(FrameTime, TimeBetweenFramesOrOutsideTheVideo)
    {
        // Frame 1234 is shown as 41174 ms, so one millisecond less still belongs to frame 1233,
        // which starts at 41.141 s.
        EXPECT_EQ(frameAtTime(41174, 2000, ntsc), 1234);
        EXPECT_EQ(frameAtTime(41173, 2000, ntsc), 1233);
        // A time past the end gives the last frame, but a video without frames has no answer.
        EXPECT_EQ(frameAtTime(999999999, 2000, ntsc), 1999);
        EXPECT_EQ(frameAtTime(0, 0, ntsc), std::nullopt);
        // Here frame 0 starts at 0.5 s, so a time before it belongs to no frame.
        const FrameTimeOf late = [](std::int32_t f) { return std::optional<double>(0.5 + f); };
        EXPECT_EQ(frameAtTime(499, 10, late), std::nullopt);
        EXPECT_EQ(frameAtTime(500, 10, late), 0);
    }

    TEST(RecentFiles, NewestFirstEachOnceAtMostEight)
    {
        QStringList list;
        for (int i = 0; i < 10; ++i)
            list = withRecentFile(list, QStringLiteral("/d/%1.MPG").arg(i));
        // Ten files were added, so the two oldest, 0 and 1, have dropped off the end.
        ASSERT_EQ(list.size(), kRecentFilesKept);
        EXPECT_EQ(list.first(), QStringLiteral("/d/9.MPG"));
        EXPECT_EQ(list.last(), QStringLiteral("/d/2.MPG"));
        // The same file spelled another way replaces its old entry, and the newest spelling is the
        // one kept.
        list = withRecentFile(list, QStringLiteral("/d/./5.MPG"));
        EXPECT_EQ(list.size(), kRecentFilesKept);
        EXPECT_EQ(list.first(), QStringLiteral("/d/./5.MPG"));
        EXPECT_EQ(list.count(QStringLiteral("/d/5.MPG")), 0);
        list = withoutRecentFile(list, QStringLiteral("/d/9.MPG"));
        EXPECT_EQ(list.size(), kRecentFilesKept - 1);
        EXPECT_FALSE(list.contains(QStringLiteral("/d/9.MPG")));
        // Paths that differ in case count as two files.
        EXPECT_EQ(withRecentFile({ QStringLiteral("/d/A.MPG") }, QStringLiteral("/d/a.MPG")).size(), 2);
    }

    TEST(FileKind, TextIsATrackAnythingElseAVideo)
    {
        EXPECT_EQ(kindOfFile("1017,\"14:30:15.0\",8,4447.7077\r\n"), FileKind::Track);
        // A lone 0xE9 byte is not valid UTF-8, yet the text still counts as a track.
        EXPECT_EQ(kindOfFile("caf\xe9 notes\tline\n"), FileKind::Track);
        // The length is passed because the data starts with zero bytes, where a plain C string
        // would end.
        EXPECT_EQ(kindOfFile(QByteArray("\x00\x00\x01\xba\x44", 5)), FileKind::Video);
        // The literal is split because the f of ftyp is a hex digit and would be read as part of
        // the \x20 escape.
        EXPECT_EQ(kindOfFile(QByteArray("\x00\x00\x00\x20"
                                        "ftypisom",
                      12)),
            FileKind::Video);
        EXPECT_EQ(kindOfFile(QByteArray("RIFF\x10\x00\x00\x00"
                                        "AVI ",
                      12)),
            FileKind::Video);
        // One control byte is enough to turn text that starts like a record into a video.
        EXPECT_EQ(kindOfFile("1017,\x01"), FileKind::Video);
        EXPECT_EQ(kindOfFile(QByteArray()), FileKind::Video);
    }

} // namespace
} // namespace rira
