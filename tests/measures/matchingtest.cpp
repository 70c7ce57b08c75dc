#include "measures/matching.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>

namespace rira {
namespace {

    MatchItem on(const char* post, std::int64_t frame)
    {
        return { QString::fromLatin1(post), frame };
    }

    TEST(MatchFixations, CasesOfOnePostAndTolerance)
    {
        struct Case {
            const char* what;
            std::vector<MatchItem> a, b;
            std::int32_t tolerance;
            std::vector<MatchedPair> pairs;
            std::vector<std::size_t> onlyA, onlyB;
        };
        const Case cases[] = {
            { "exact pair", { on("04", 100) }, { on("04", 100) }, 3, { { 0, 0 } }, {}, {} },
            { "B later, just inside", { on("04", 100) }, { on("04", 103) }, 3, { { 0, 0 } }, {}, {} },
            { "B earlier, just inside", { on("04", 100) }, { on("04", 97) }, 3, { { 0, 0 } }, {}, {} },
            { "just outside", { on("04", 100) }, { on("04", 104) }, 3, {}, { 0 }, { 0 } },
            { "tolerance 0 needs the same frame", { on("04", 100) }, { on("04", 101) }, 0, {}, { 0 }, { 0 } },
            { "negative tolerance is 0", { on("04", 100), on("04", 200) }, { on("04", 100), on("04", 201) },
                -5, { { 0, 0 } }, { 1 }, { 1 } },
            { "two of A near one of B: the nearer is taken", { on("04", 100), on("04", 104) },
                { on("04", 103) }, 3, { { 1, 0 } }, { 0 }, {} },
            // Greedy (smallest offset first) pairs 103 with 102 and leaves two unmatched.
            { "crossing: more pairs than greedy", { on("04", 100), on("04", 103) },
                { on("04", 102), on("04", 105) }, 3, { { 0, 0 }, { 1, 1 } }, {}, {} },
            // A's first in turn takes its nearest (101, offset 1), leaving 101 with 98 (3): total 4;
            // the exact matching has the same two pairs' count with a total of 2.
            { "crossing: smaller total than nearest-first", { on("04", 100), on("04", 101) },
                { on("04", 98), on("04", 101) }, 3, { { 0, 0 }, { 1, 1 } }, {}, {} },
            // A chain in which each B is 1 before the next A: greedy makes 3 pairs, 4 are possible.
            { "chain", { on("04", 0), on("04", 3), on("04", 6), on("04", 9) },
                { on("04", 2), on("04", 5), on("04", 8), on("04", 11) }, 3,
                { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } }, {}, {} },
            { "another sign post at the same frame", { on("04", 100) }, { on("05", 100) }, 3, {}, { 0 },
                { 0 } },
            { "lines without a sign post match among themselves", { on("", 100), on("04", 300) },
                { on("04", 301), on("", 102) }, 3, { { 0, 1 }, { 1, 0 } }, {}, {} },
            { "no sign post is not a sign post", { on("", 100) }, { on("04", 100) }, 3, {}, { 0 }, { 0 } },
            { "lists in any order", { on("07", 500), on("04", 100), on("04", 50) },
                { on("04", 52), on("07", 498), on("04", 99) }, 3, { { 2, 0 }, { 1, 2 }, { 0, 1 } }, {}, {} },
            { "empty B", { on("04", 1) }, {}, 3, {}, { 0 }, {} },
            // Differences of frame numbers at the ends of the 64-bit range do not overflow.
            { "extreme frames", { on("04", INT64_MIN), on("04", INT64_MAX - 1) },
                { on("04", INT64_MAX), on("04", INT64_MIN + 2) }, 3, { { 0, 1 }, { 1, 0 } }, {}, {} },
            { "extreme frames far apart", { on("04", INT64_MIN) }, { on("04", INT64_MAX) }, 3, {}, { 0 },
                { 0 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::optional<Matching> found = MatchFixations(c.a, c.b, c.tolerance);
            ASSERT_TRUE(found.has_value());
            const Matching& m = *found;
            EXPECT_EQ(m.pairs, c.pairs);
            EXPECT_EQ(m.onlyA, c.onlyA);
            EXPECT_EQ(m.onlyB, c.onlyB);
        }
    }

    // The most pairs and, of those, the smallest total offset, found by trying every one-to-one
    // matching in turn; for a handful of fixations only.
    std::pair<std::size_t, std::int64_t> exhaustiveBest(
        const std::vector<MatchItem>& a, const std::vector<MatchItem>& b, std::int32_t tolerance)
    {
        std::pair<std::size_t, std::int64_t> best { 0, 0 };
        std::vector<bool> used(b.size(), false);
        std::function<void(std::size_t, std::size_t, std::int64_t)> tryFrom
            = [&](std::size_t i, std::size_t pairs, std::int64_t total) {
                  if (i == a.size()) {
                      if (pairs > best.first || (pairs == best.first && total < best.second))
                          best = { pairs, total };
                      return;
                  }
                  tryFrom(i + 1, pairs, total);
                  for (std::size_t j = 0; j < b.size(); ++j) {
                      const std::int64_t d = std::llabs(a[i].startFrame - b[j].startFrame);
                      if (!used[j] && a[i].signPost == b[j].signPost && d <= tolerance) {
                          used[j] = true;
                          tryFrom(i + 1, pairs + 1, total + d);
                          used[j] = false;
                      }
                  }
              };
        tryFrom(0, 0, 0);
        return best;
    }

    // The size and total offset of a matching, after checking that it is one: each pair within the
    // tolerance on one post, each fixation once, paired or alone.
    std::pair<std::size_t, std::int64_t> checkedScore(const Matching& m, const std::vector<MatchItem>& a,
        const std::vector<MatchItem>& b, std::int32_t tolerance)
    {
        std::int64_t total = 0;
        std::vector<int> seenA(a.size(), 0);
        std::vector<int> seenB(b.size(), 0);
        for (const MatchedPair& p : m.pairs) {
            EXPECT_EQ(a[p.a].signPost, b[p.b].signPost);
            EXPECT_LE(std::llabs(a[p.a].startFrame - b[p.b].startFrame), tolerance);
            total += std::llabs(a[p.a].startFrame - b[p.b].startFrame);
            ++seenA[p.a];
            ++seenB[p.b];
        }
        for (std::size_t i : m.onlyA)
            ++seenA[i];
        for (std::size_t i : m.onlyB)
            ++seenB[i];
        EXPECT_EQ(seenA, std::vector<int>(a.size(), 1)) << "each fixation of A once, paired or alone";
        EXPECT_EQ(seenB, std::vector<int>(b.size(), 1));
        return { m.pairs.size(), total };
    }

    // The matching against every one-to-one matching tried in turn, on many small random logs with
    // start frames close together (many crossings): the same number of pairs and the same smallest
    // total offset.
    TEST(MatchFixations, AgreesWithExhaustiveSearchOnSmallRandomLogs)
    {
        std::mt19937 random(19);
        for (int round = 0; round < 400; ++round) {
            SCOPED_TRACE(round);
            auto randomLog = [&](std::size_t count) {
                std::vector<MatchItem> log;
                for (std::size_t i = 0; i < count; ++i)
                    log.push_back(
                        on(random() % 4 == 0 ? "05" : "04", static_cast<std::int64_t>(random() % 16)));
                return log;
            };
            const std::int32_t tolerance = static_cast<std::int32_t>(random() % 5);
            const std::vector<MatchItem> a = randomLog(random() % 7);
            const std::vector<MatchItem> b = randomLog(random() % 7);
            const std::optional<Matching> m = MatchFixations(a, b, tolerance);
            ASSERT_TRUE(m.has_value());
            EXPECT_EQ(checkedScore(*m, a, b, tolerance), exhaustiveBest(a, b, tolerance));
        }
    }

    // 30,000 fixations of each analyst on one post, 2 frames apart, all one stretch within the
    // tolerance: matched over the band of possible pairs, not a table of every fixation of A against
    // every one of B (which would take 7 GB). Each stretch of 7 of them is checked against the
    // exhaustive search, and the whole against what its construction allows.
    TEST(MatchFixations, DenseLogsInMemoryLinearInTheLog)
    {
        std::mt19937 random(31);
        constexpr std::size_t kCount = 30000;
        constexpr std::int32_t kTolerance = 3;
        std::vector<MatchItem> a;
        std::vector<MatchItem> b;
        for (std::size_t i = 0; i < kCount; ++i) {
            a.push_back(on("04", static_cast<std::int64_t>(2 * i)));
            b.push_back(
                on("04", static_cast<std::int64_t>(2 * i) + static_cast<std::int64_t>(random() % 7) - 3));
        }
        EXPECT_EQ(MatchRefusal(a, b, kTolerance), QString());
        const std::optional<Matching> all = MatchFixations(a, b, kTolerance);
        ASSERT_TRUE(all.has_value());
        const auto [pairs, total] = checkedScore(*all, a, b, kTolerance);
        EXPECT_EQ(pairs, kCount) << "pairing each of A with its own B is possible";
        std::int64_t ownTotal = 0;
        for (std::size_t i = 0; i < kCount; ++i)
            ownTotal += std::llabs(a[i].startFrame - b[i].startFrame);
        EXPECT_LE(total, ownTotal);

        for (std::size_t from = 0; from + 7 <= kCount; from += 4999) {
            SCOPED_TRACE(from);
            const std::vector<MatchItem> sliceA(a.begin() + static_cast<std::ptrdiff_t>(from),
                a.begin() + static_cast<std::ptrdiff_t>(from + 7));
            const std::vector<MatchItem> sliceB(b.begin() + static_cast<std::ptrdiff_t>(from),
                b.begin() + static_cast<std::ptrdiff_t>(from + 7));
            const std::optional<Matching> m = MatchFixations(sliceA, sliceB, kTolerance);
            ASSERT_TRUE(m.has_value());
            EXPECT_EQ(
                checkedScore(*m, sliceA, sliceB, kTolerance), exhaustiveBest(sliceA, sliceB, kTolerance));
        }
    }

    // Fixations piled on the same frames leave no band to narrow: beyond the bound the matching is
    // refused with the post and the frame, and allocates nothing.
    TEST(MatchFixations, RefusesWhatCannotBeMatchedInBoundedMemory)
    {
        const std::size_t side = 9000; // 9,001 × 9,000 steps, more than kMaxMatchCells
        ASSERT_GT((side + 1) * side, kMaxMatchCells);
        const std::vector<MatchItem> a(side, on("07", 5000));
        const std::vector<MatchItem> b(side, on("07", 5001));
        const QString why = MatchRefusal(a, b, 3);
        EXPECT_TRUE(
            why.contains(QStringLiteral("9000 fixations of A and 9000 of B on sign post 07 from frame 5000")))
            << why.toStdString();
        EXPECT_FALSE(MatchFixations(a, b, 3).has_value());

        // Within the bound the same pile is matched.
        const std::vector<MatchItem> fewer(2000, on("07", 5000));
        EXPECT_EQ(MatchRefusal(fewer, fewer, 3), QString());
        const std::optional<Matching> m = MatchFixations(fewer, fewer, 3);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->pairs.size(), 2000u);
    }

} // namespace
} // namespace rira
