// The frame to show for a line: the way back of the following rule, checked against the rule.
#include "sync/follow.h"

#include <gtest/gtest.h>

#include <limits>

namespace rira {
namespace {

    struct Anchor {
        std::int32_t line;
        std::int32_t frame;
    };

    TEST(FrameOfLine, EveryLineOfTheTrackFollowsBackToItselfFromItsFirstFrame)
    {
        constexpr std::int32_t count = 40;
        constexpr std::int32_t frames = 1000;
        // Anchors at both ends and in the middle, before frame 0's line and far into the video.
        const Anchor anchors[]
            = { { 1, 0 }, { 1, 900 }, { 20, 300 }, { 40, 5 }, { 40, 990 }, { 5, 2 }, { 3, 0 } };
        for (const Anchor& a : anchors) {
            for (std::int32_t line = 1; line <= count; ++line) {
                SCOPED_TRACE(
                    testing::Message() << "anchor " << a.line << "@" << a.frame << ", line " << line);
                const auto frame = FrameOfLine(a.line, a.frame, line, count, frames);
                if (!frame) {
                    // Only when no frame of the video shows the line.
                    for (std::int32_t f = 0; f < frames; ++f)
                        ASSERT_NE(FollowLine(a.line, a.frame, f, count), line) << "frame " << f;
                    continue;
                }
                ASSERT_GE(*frame, 0);
                ASSERT_LT(*frame, frames);
                EXPECT_EQ(FollowLine(a.line, a.frame, *frame, count), line);
                // The first frame of the line: the one before belongs to another line, except
                // before line 1's own frames, where the clamp holds line 1 already.
                if (*frame > 0 && line > 1) {
                    EXPECT_NE(FollowLine(a.line, a.frame, *frame - 1, count), line);
                }
            }
        }
    }

    TEST(FrameOfLine, GivesTheLinesOwnFirstFrame)
    {
        const struct {
            Anchor anchor;
            std::int32_t line;
            std::int32_t expected;
        } cases[] = {
            { { 10, 300 }, 10, 300 },
            { { 10, 300 }, 11, 303 },
            { { 10, 300 }, 9, 297 },
            { { 10, 300 }, 1, 273 },
            // The last line: where it begins, not some later frame that also shows it.
            { { 10, 300 }, 500, 1770 },
            // Line 1 begins at the anchor: the frames before it only show line 1 by the clamp.
            { { 1, 900 }, 1, 900 },
            // Its own frames begin before the video: frame 0 is the first that shows it.
            { { 3, 4 }, 1, 0 },
            { { 3, 4 }, 2, 1 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                << "anchor " << c.anchor.line << "@" << c.anchor.frame << ", line " << c.line);
            EXPECT_EQ(FrameOfLine(c.anchor.line, c.anchor.frame, c.line, 500, 100000), c.expected);
        }
    }

    TEST(FrameOfLine, NothingWhereTheVideoDoesNotShowTheLine)
    {
        // Past the video's end.
        EXPECT_EQ(FrameOfLine(10, 300, 13, 500, 310), 309);
        EXPECT_EQ(FrameOfLine(10, 300, 14, 500, 310), std::nullopt);
        // Before the video's start: frame 0 already shows line 10.
        EXPECT_EQ(FrameOfLine(10, 0, 1, 500, 1000), std::nullopt);
        EXPECT_EQ(FrameOfLine(10, 0, 9, 500, 1000), std::nullopt);
        // Not a line of the track, or no video.
        EXPECT_EQ(FrameOfLine(10, 300, 0, 500, 1000), std::nullopt);
        EXPECT_EQ(FrameOfLine(10, 300, 501, 500, 1000), std::nullopt);
        EXPECT_EQ(FrameOfLine(10, 300, 10, 500, 0), std::nullopt);
        // Far apart anchors and lines do not overflow.
        constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
        EXPECT_EQ(FrameOfLine(1, big - 1, 1'000'000, 1'000'000, big), std::nullopt);
        EXPECT_EQ(FrameOfLine(1'000'000, 0, 1, 1'000'000, big), std::nullopt);
        EXPECT_EQ(FrameOfLine(1, 0, 1'000'000, 1'000'000, big), 2'999'997);
    }

    TEST(FirstFrameOfLine, FindsTheFirstFrameOfAnyRuleThatNeverGoesBack)
    {
        // Uneven steps, as the GPS clock gives them: lines 1 1 1 2 4 4 5 5 5 5 (no frame for 3).
        const std::int32_t lines[] = { 1, 1, 1, 2, 4, 4, 5, 5, 5, 5 };
        const auto rule = [&](std::int32_t f) { return lines[f]; };
        EXPECT_EQ(FirstFrameOfLine(1, 10, rule), 0);
        EXPECT_EQ(FirstFrameOfLine(2, 10, rule), 3);
        EXPECT_EQ(FirstFrameOfLine(3, 10, rule), std::nullopt);
        EXPECT_EQ(FirstFrameOfLine(4, 10, rule), 4);
        EXPECT_EQ(FirstFrameOfLine(5, 10, rule), 6);
        EXPECT_EQ(FirstFrameOfLine(6, 10, rule), std::nullopt);
        EXPECT_EQ(FirstFrameOfLine(1, 0, rule), std::nullopt);
        // With the one-record-per-3-frames rule it agrees with FrameOfLine but for line 1, where
        // it gives frame 0 (which the clamp takes to line 1) and FrameOfLine the line's own frame.
        const auto byFrames = [](std::int32_t f) { return FollowLine(10, 300, f, 500); };
        for (const std::int32_t line : { 2, 9, 10, 11, 250, 499, 500 })
            EXPECT_EQ(FirstFrameOfLine(line, 100000, byFrames), FrameOfLine(10, 300, line, 500, 100000))
                << line;
        EXPECT_EQ(FirstFrameOfLine(1, 100000, byFrames), 0);
    }

} // namespace
} // namespace rira
