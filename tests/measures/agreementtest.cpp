/*
 * Checks the comparison of two scorings of one drive against figures worked out by hand. Most
 * tests pass two small logs through CompareScorings and read one part of the Agreement it returns:
 * the matched pairs, their offsets and overlap, kappa over the posts looked at, the ICC of
 * first-look distances, or the list of disagreements. Others take logs that leave figures
 * undefined, logs that CannotCompare refuses, and candidate decisions that CompareDecisions
 * scores. Each test builds its own logs, so the tests share no state and need no order.
 */
#include "measures/agreement.h"
#include "measures/agreementcsv.h"
#include "agreementfixture.h"

#include <gtest/gtest.h>

namespace rira {
namespace {

    using namespace test;

    TEST(CompareScorings, CountsOffsetsAndOverlapOfTwoScorings)
    {
        // No options are passed, so the default tolerance applies. The expected pairs need it to
        // admit an offset of 3 frames, as A3 at 300 pairs with B3 at 303.
        const Agreement r = CompareScorings(scoringA(), scoringB());
        EXPECT_EQ(r.fixationsA, 4u);
        EXPECT_EQ(r.fixationsB, 5u);
        // Each pair holds an index into A's fixations, then one into B's. The post must agree as
        // well as the frame, and two lines without a post count as agreeing, which is how { 3, 3 }
        // arises.
        EXPECT_EQ(r.matching.pairs, (std::vector<MatchedPair> { { 0, 0 }, { 2, 1 }, { 3, 3 } }));
        EXPECT_EQ(r.matching.onlyA, (std::vector<std::size_t> { 1 }));
        // B2 is on post 05 like A2, but starts 50 frames after it; A2 is already paired with B1,
        // one frame away.
        EXPECT_EQ(r.matching.onlyB, (std::vector<std::size_t> { 2, 4 }));
        EXPECT_NEAR(*r.f1.value, 6.0 / 9.0, 1e-12); // 2·3 / (4 + 5)

        // Offsets +2, −1, +3 (python3: statistics.mean 1.3333…, statistics.stdev 2.0816659994661326).
        EXPECT_NEAR(*r.onsetOffsetFrames.mean, 4.0 / 3.0, 1e-12);
        // The squared deviations from 4/3 are 4/9, 49/9 and 25/9, together 78/9. Divided by n − 1
        // = 2 that is 13/3, whose root is 2.0817.
        EXPECT_NEAR(*r.onsetOffsetFrames.sampleSd, 2.0816659994661326, 1e-12);
        EXPECT_EQ(*r.onsetOffsetFrames.largestAbsolute, 3.0);
        EXPECT_EQ(*r.framePeriodSeconds, kPeriod);

        // Only A0–B0 has both ends: 10 frames against 9, so −1; frames [100, 110) and [102, 111)
        // share 8 of 11, an overlap of 8/11.
        EXPECT_EQ(r.durationDifferenceFrames.count, 1u);
        EXPECT_EQ(*r.durationDifferenceFrames.mean, -1.0);
        // A sample deviation divides by n − 1, which is 0 for a single pair, so the figure stays
        // empty while the mean has a value.
        EXPECT_FALSE(r.durationDifferenceFrames.sampleSd.has_value());
        EXPECT_NEAR(*r.overlap.mean, 8.0 / 11.0, 1e-12);
        EXPECT_NEAR(*r.overlap.smallest, 8.0 / 11.0, 1e-12);
    }

    TEST(CompareScorings, LookedAtKappaOverPassedPostsOrTheWholeTable)
    {
        // Passed 04–07: both looked at 04 and 05, only B at 06, neither at 07.
        // p_o = 3/4, p_e = (2·3 + 2·1)/16 = 1/2, kappa = 0.5.
        const Agreement passed = CompareScorings(scoringA(), scoringB());
        EXPECT_EQ(passed.kappaPosts, KappaPosts::Passed);
        // The cells are both, only A, only B, neither. Post 06 gives the 1 in the third cell and
        // post 07 the 1 in the last.
        EXPECT_EQ(passed.lookedAt, (TwoByTwo { 2, 0, 1, 1 }));
        EXPECT_NEAR(*passed.kappa.value, 0.5, 1e-12);

        // No track read: the 18 posts of the table, 15 of them looked at by neither.
        // p_o = 17/18, p_e = (2·3 + 16·15)/18² = 246/324, kappa = 60/78 (python3: 0.7692307692307692).
        const Agreement whole = CompareScorings(scoringA(false), scoringB(false));
        EXPECT_EQ(whole.kappaPosts, KappaPosts::WholeTable);
        EXPECT_EQ(whole.lookedAt, (TwoByTwo { 2, 0, 1, 15 }));
        EXPECT_NEAR(*whole.kappa.value, 60.0 / 78.0, 1e-12);
    }

    TEST(CompareScorings, FirstLookDistancesAndTheirIcc)
    {
        const Agreement r = CompareScorings(scoringA(), scoringB());
        // Both looked at 04 (150 m and 145 m) and 05 (90 m and 100 m). By hand: grand mean 121.25,
        // BMS 2756.25, JMS 6.25, EMS 56.25; ICC = 2700/2762.5 (python3: 0.9773755656108597).
        EXPECT_EQ(r.iccSigns, 2u);
        // The column effect counts against agreement here: 2756.25 + 56.25 + 2·(6.25 − 56.25)/2 =
        // 2762.5 is the denominator, and 2756.25 − 56.25 = 2700 the numerator.
        EXPECT_NEAR(*r.icc.value, 2700.0 / 2762.5, 1e-12);
        // Differences are B minus A. Only the first look at a post counts, so A's second fixation
        // on 04, at 120 m, takes no part.
        EXPECT_NEAR(*r.firstLookDifferenceMetres.mean, 2.5, 1e-12); // (−5 + 10)/2

        // Returns a reference into r, so r must outlive its use. An unknown number is recorded as
        // a failure and the first sign is returned, which lets the remaining checks run.
        const auto post = [&](const char* number) -> const SignAgreement& {
            for (const SignAgreement& s : r.signs) {
                if (s.signPost == QLatin1String(number))
                    return s;
            }
            ADD_FAILURE() << number;
            return r.signs.front();
        };
        EXPECT_EQ(*post("04").firstLookDifferenceMetres, -5.0);
        // Both of A's fixations on 04 are counted, including the one left without a partner in the
        // matching.
        EXPECT_EQ(post("04").a.fixations, 2);
        EXPECT_EQ(post("04").b.fixations, 1);
        EXPECT_FALSE(post("06").a.lookedAt);
        EXPECT_TRUE(post("06").b.lookedAt);
        EXPECT_FALSE(post("06").firstLookDifferenceMetres.has_value());
        // Being passed is what puts a post into kappa, not being looked at: 07 is in although
        // neither scoring has it.
        EXPECT_TRUE(post("07").inKappa);
        EXPECT_FALSE(post("01").inKappa);
        EXPECT_EQ(r.signs.size(), 18u) << "every post of the table, side by side";
    }

    TEST(CompareScorings, DisagreementsInFrameOrder)
    {
        const Agreement r = CompareScorings(scoringA(), scoringB());
        struct Expected {
            DisagreementKind kind;
            const char* post;
            std::int64_t frame;
            // Empty where that scoring has no fixation to show. The row's own frame is A's when A
            // has one and B's otherwise, so the first row stands at 100 and not at 102.
            std::optional<std::int64_t> frameA, frameB;
        };
        // Half the tolerance is 1.5 frames: offsets +2 and +3 are beyond it, −1 is not.
        const Expected expected[] = {
            { DisagreementKind::OffsetBeyondHalfTolerance, "04", 100, 100, 102 },
            { DisagreementKind::OnlyInA, "04", 130, 130, {} },
            { DisagreementKind::OnlyInB, "05", 250, {}, 250 },
            { DisagreementKind::OffsetBeyondHalfTolerance, "", 300, 300, 303 },
            { DisagreementKind::OnlyInB, "06", 400, {}, 400 },
            { DisagreementKind::LookedAtDiffers, "06", 400, {}, 400 },
        };
        // Stops the test on a wrong count, because the loop and the checks after it index the list
        // directly.
        ASSERT_EQ(r.disagreements.size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(i);
            const Disagreement& d = r.disagreements[i];
            EXPECT_EQ(d.kind, expected[i].kind);
            EXPECT_EQ(d.signPost, QLatin1String(expected[i].post));
            EXPECT_EQ(d.frame, expected[i].frame);
            EXPECT_EQ(d.frameA, expected[i].frameA);
            EXPECT_EQ(d.frameB, expected[i].frameB);
        }
        EXPECT_EQ(*r.disagreements[0].recordA, 34); // 100/3 + 1, as the fixture sets it
        EXPECT_EQ(*r.disagreements[0].distanceB, 145.0);
        EXPECT_EQ(*r.disagreements[4].indexB, 4u);

        // With a tolerance of 0 every pair is exact: no pair is listed for its offset, and fixations
        // a frame apart are no pair.
        AgreementOptions exactOnly;
        // At 0 only equal start frames could pair, and the two scorings have none on the same
        // post: the nearest, 200 and 199, are one frame apart.
        exactOnly.toleranceFrames = 0;
        const Agreement exact = CompareScorings(scoringA(), scoringB(), exactOnly);
        EXPECT_TRUE(exact.matching.pairs.empty());
        for (const Disagreement& d : exact.disagreements)
            EXPECT_NE(d.kind, DisagreementKind::OffsetBeyondHalfTolerance);
    }

    TEST(CompareScorings, UndefinedFiguresSayWhy)
    {
        // One post each, looked at by both: kappa undefined (both marked every passed post).
        FixationLog a = log({ fixation("04", 10, 12) });
        // No end here and no distance in either log, so the overlap and the ICC have nothing to
        // work on. The single pair gives an offset of one frame, but no deviation.
        FixationLog b = log({ fixation("04", 11) });
        a.passedPosts = b.passedPosts = { QStringLiteral("04") };
        const std::vector<FigureLine> lines = AgreementFigures(CompareScorings(a, b));
        // Returns a copy of the line. A name that is not there is recorded as a failure and gives
        // an empty line instead of stopping the test.
        auto line = [&](const char* name) {
            for (const FigureLine& l : lines) {
                if (l.name == QLatin1String(name))
                    return l;
            }
            ADD_FAILURE() << name;
            return FigureLine {};
        };
        EXPECT_EQ(line("matched").value, QStringLiteral("1"));
        EXPECT_EQ(line("f1").value, QStringLiteral("1"));
        EXPECT_EQ(line("onset_offset_mean_frames").value, QStringLiteral("1"));
        // One frame of 0.04 s is 40 ms, and the default tolerance of 3 frames is 120 ms below.
        EXPECT_EQ(line("onset_offset_mean_ms").value, QStringLiteral("40"));
        EXPECT_EQ(line("tolerance_ms").value, QStringLiteral("120"));
        for (const char* undefined :
            { "onset_offset_sd_frames", "kappa_looked_at", "icc_first_look_distance", "overlap_mean" }) {
            SCOPED_TRACE(undefined);
            // An undefined figure keeps its line: the value is empty, so it cannot be mistaken for
            // 0, and the note holds the reason.
            EXPECT_FALSE(line(undefined).value.has_value());
            EXPECT_FALSE(line(undefined).note.isEmpty());
        }
        EXPECT_TRUE(line("kappa_looked_at")
                        .note.contains(QStringLiteral("both analysts marked the one sign post looked at")));
        EXPECT_EQ(line("icc_signs").value, QStringLiteral("0"));
    }

    TEST(CannotCompare, RefusesWhatCannotBeComparedAndNamesIt)
    {
        FixationLog other = scoringB();
        other.videoFile = QStringLiteral("/data/drive08.avi");
        FixationLog movedFolder = scoringB();
        // The file name is the same and only the folder differs. The comparison has to accept
        // this, since two analysts may keep the video in different places.
        movedFolder.videoFile = QStringLiteral("/home/second/drive07.avi");
        FixationLog empty = scoringB();
        empty.fixations.clear();
        FixationLog noPosts = log({ fixation("", 10), fixation("", 20) });
        // A CSV log of only its header: no line, so no video either.
        FixationLog headerOnly;
        // Fixations piled on one frame, too many to match exactly.
        FixationLog piled = scoringB();
        piled.fixations.assign(9000, fixation("04", 100));

        struct Case {
            const char* what;
            FixationLog b;
            QString says; // "" when the logs can be compared
        };
        // Only the second log varies. The header-only log must be refused for its lack of
        // fixations, not for its missing video name, so that check has to win over the one on
        // videos.
        const Case cases[] = {
            { "another video", other,
                QStringLiteral("a.csv and b.csv are logs of different videos: "
                               "\"/data/drive07.avi\" and \"/data/drive08.avi\"") },
            { "the same video in another folder", movedFolder, QString() },
            { "an empty log", empty, QStringLiteral("b.csv has no logged fixation") },
            { "a log of only its header", headerOnly, QStringLiteral("b.csv has no logged fixation") },
            { "only lines without a sign post", noPosts,
                QStringLiteral("b.csv has no fixation on a sign post (all 2 lines are without one)") },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(
                CannotCompare(scoringA(), c.b, QStringLiteral("a.csv"), QStringLiteral("b.csv")), c.says);
        }
        // All 9000 starts are one frame from all of B's 9000 and on the same post, which makes 81
        // million possible pairs.
        FixationLog piledA = scoringA();
        piledA.fixations.assign(9000, fixation("04", 101));
        EXPECT_TRUE(
            CannotCompare(piledA, piled, QStringLiteral("a.csv"), QStringLiteral("b.csv"))
                .startsWith(QStringLiteral("a.csv and b.csv cannot be matched: 9000 fixations of A")));

        // A different data file gives a warning text that names it; with the same data file the
        // text is empty.
        FixationLog otherTrack = scoringB();
        otherTrack.dataFile = QStringLiteral("/data/drive07b.DAT");
        EXPECT_TRUE(CompareWarning(scoringA(), otherTrack).contains(QStringLiteral("drive07b.DAT")));
        EXPECT_TRUE(CompareWarning(scoringA(), scoringB()).isEmpty());
    }


    TEST(CompareDecisions, KappaOverTheCandidatesBothDecided)
    {
        // Candidates 1-10 decided by both as in CohenKappaNominal's worked example (kappa 23/33, by
        // hand: p_o = 0.8, p_e = 0.34); candidate 11 only by A, 12 only by B, and A changed its mind
        // on 10 (the last decision counts).
        const char* aCalls[] = { "04", "04", "04", "07", "07", "rejected", "rejected", "rejected", "rejected", "07" };
        const char* bCalls[] = { "04", "04", "07", "07", "07", "rejected", "rejected", "04", "rejected", "04" };
        std::vector<CandidateCall> a;
        std::vector<CandidateCall> b;
        for (int i = 0; i < 10; ++i) {
            a.push_back({ QString::number(i + 1), QString::fromLatin1(aCalls[i]) });
            b.push_back({ QString::number(i + 1), QString::fromLatin1(bCalls[i]) });
        }
        a.push_back({ QStringLiteral("11"), QStringLiteral("04") });
        // Must come after the loop, because the later entry for a candidate wins. With the earlier
        // 07 against B's 04, only 7 of the 10 would be alike.
        a.push_back({ QStringLiteral("10"), QStringLiteral("04") });
        b.push_back({ QStringLiteral("12"), kRejectedDecision });
        const DecisionAgreement r = CompareDecisions(a, b);
        // A has 12 entries but 11 candidates, as the second call on 10 replaces the first and is
        // not counted again.
        EXPECT_EQ(r.decidedA, 11u);
        EXPECT_EQ(r.decidedB, 11u);
        EXPECT_EQ(r.decidedBoth, 10u);
        EXPECT_EQ(r.decidedAlike, 8u);
        ASSERT_TRUE(r.kappa.value.has_value());
        EXPECT_NEAR(*r.kappa.value, 23.0 / 33.0, 1e-12);
        const std::vector<FigureLine> lines = DecisionFigures(r);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[4].name, QStringLiteral("kappa_decisions"));

        // Through two logs' comparison: the decision figures follow the others only when both logs
        // have decisions, and the study table's columns stay as they are.
        FixationLog logA = scoringA();
        FixationLog logB = scoringB();
        EXPECT_FALSE(CompareScorings(logA, logB).decisions.has_value());
        logA.decisions = a;
        EXPECT_FALSE(CompareScorings(logA, logB).decisions.has_value());
        logB.decisions = b;
        const Agreement both = CompareScorings(logA, logB);
        ASSERT_TRUE(both.decisions.has_value());
        EXPECT_EQ(both.decisions->decidedAlike, 8u);
        EXPECT_EQ(AllFigures(both).size(), AgreementFigures(both).size() + 5);
        // 23/33 = 0.696969…, written with six significant digits and without the trailing zero.
        EXPECT_TRUE(AgreementFiguresText(both).contains("kappa_decisions: 0.69697"));

        // With no candidate in common there is nothing to divide by: kappa stays empty and its
        // note gives the reason.
        const DecisionAgreement none = CompareDecisions(a, {});
        EXPECT_EQ(none.decidedBoth, 0u);
        EXPECT_FALSE(none.kappa.value.has_value());
        EXPECT_EQ(none.kappa.note, QStringLiteral("no candidate was decided by both"));
    }

} // namespace
} // namespace rira
