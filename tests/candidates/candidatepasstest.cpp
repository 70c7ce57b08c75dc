// The candidates pass: the recording's fixations in time order with their frames, the post the track
// suggests at the start, the states the decisions give, the filters, the moves, the progress, the
// pace and the fixation number a scoring gets.
#include "candidates/candidatepass.h"
#include "geo/signposts.h"
#include "log/logentry.h"
#include "track/tracktable.h"

#include <gtest/gtest.h>

namespace rira {
namespace {

    // Post 04 stands at 4448.076075 N, 9255.360736; 0.05' of latitude north of it (92.6 m) post 17
    // lies 166.5 m away, the other posts beyond 200 m (see tests/measures/signsuggestiontest.cpp).
    constexpr double kPost04Lat = 4448.076075;
    constexpr double kPost04Lon = 9255.360736;
    // Coordinates are degrees and minutes run together, ddmm.mmmm, so adding 0.05 adds minutes of
    // latitude. 4448.076 becomes 4448.126; the minutes stay below 60, so nothing has to carry into
    // the degrees.
    constexpr double kNorth = kPost04Lat + 0.05;

    // Sets the position alone; the other fields keep the defaults of TrackRecord.
    TrackRecord at(double ddmmLat, double ddmmLon)
    {
        TrackRecord r;
        r.dblLatitude = ddmmLat;
        r.dblLongitude = ddmmLon;
        return r;
    }

    // A video of 30 frames a second, `frames` long.
    std::vector<double> videoTimes(int frames)
    {
        // Frame k is shown at k/30 s, so with the 300 frames used below the last one starts at
        // 299/30 = 9.967 s.
        std::vector<double> t;
        for (int k = 0; k < frames; ++k)
            t.push_back(k / 30.0);
        return t;
    }

    GazeFixation fixation(std::int64_t id, double start, double end)
    {
        GazeFixation f;
        f.id = id;
        f.start = start;
        f.end = end;
        return f;
    }

    // Holds what MakeCandidates is given by address, so it all outlives the call. A test fills
    // posts, track and fixations first, then calls candidates().
    struct Drive {
        GazeRecording recording;
        std::vector<GazeFixation> fixations;
        TrackTable track;
        SignPostTable posts;
        std::optional<GazeFrameMapping> mapping;

        // By default the track counts as in step with the video, with no reason text. A test
        // passes false and a reason to see the suggestions withheld.
        std::vector<Candidate> candidates(TrackInStep inStep = { true, {} })
        {
            GazeMappingSettings settings;
            settings.videoFrameTimes = videoTimes(300);
            // Built here because it needs the frame times, and anew at each call. Being a member,
            // it can be passed on by address like the other inputs.
            mapping.emplace(recording, settings);
            // One record per 3 frames from frame 0.
            return MakeCandidates({ &fixations, &*mapping, &track, &posts, std::move(inStep),
                [](std::int64_t frame) { return static_cast<std::int32_t>(frame / 3 + 1); } });
        }
    };

    // Drops the distances but keeps the order, so a comparison with the result also checks which
    // post is suggested first.
    std::vector<QString> postsOf(const Candidate& c)
    {
        std::vector<QString> got;
        for (const SuggestedPost& s : c.suggestions)
            got.push_back(s.post);
        return got;
    }

    TEST(MakeCandidates, SuggestionsAtTheRecordShownAtTheStart)
    {
        struct Case {
            const char* name;
            std::vector<TrackRecord> records;
            std::vector<QString> expected;
        };
        // Record 1 has no record before it, so the direction of travel has to come from the step
        // to record 2. Moving 0.01' west along the parallel takes the car away from post 04, which
        // lies due south, but closer to 17. The last case does approach post 04, but from 1.0'
        // north, about 1.85 km, which is too far for a suggestion.
        const Case cases[] = {
            { "approaching both posts", { at(kNorth, kPost04Lon), at(kNorth - 0.01, kPost04Lon) },
                { QStringLiteral("04"), QStringLiteral("17") } },
            { "receding from both", { at(kNorth, kPost04Lon), at(kNorth + 0.01, kPost04Lon) }, {} },
            { "towards 17 only", { at(kNorth, kPost04Lon), at(kNorth, kPost04Lon - 0.01) },
                { QStringLiteral("17") } },
            { "far from every post", { at(kPost04Lat + 1.0, kPost04Lon), at(kPost04Lat + 0.99, kPost04Lon) },
                {} },
        };
        for (const Case& c : cases) {
            Drive d;
            d.posts.fill();
            // 1/30 s is frame 1, and 1 / 3 + 1 in whole numbers gives record 1, so the first of
            // the two records is the one shown.
            for (const TrackRecord& r : c.records)
                d.track.append(r);
            // Starts at frame 1 (record 1) of the video.
            d.fixations = { fixation(7, 1 / 30.0, 0.5) };
            const std::vector<Candidate> got = d.candidates();
            ASSERT_EQ(got.size(), 1u) << c.name;
            EXPECT_EQ(got[0].startRecord, 1) << c.name;
            EXPECT_EQ(postsOf(got[0]), c.expected) << c.name;
            // Either there are suggestions or there is a reason for having none, never both and
            // never neither.
            EXPECT_EQ(got[0].noSuggestion.isEmpty(), !c.expected.empty()) << c.name;
        }
    }

    TEST(MakeCandidates, FramesDurationAndIdInTimeOrder)
    {
        Drive d;
        d.posts.fill();
        d.track.append(at(kNorth, kPost04Lon));
        d.track.append(at(kNorth - 0.01, kPost04Lon));
        // Out of order in the list.
        d.fixations = { fixation(12, 2.0, 2.25), fixation(3, 0.01, 0.1) };
        const std::vector<Candidate> got = d.candidates();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].id, QStringLiteral("3"));
        // 0.01 s is 0.3 of a frame, which goes to the nearest frame, 0; the end at 0.1 s falls on
        // frame 3.
        EXPECT_EQ(got[0].startFrame, 0);
        EXPECT_EQ(got[0].endFrame, 3);
        EXPECT_EQ(got[1].id, QStringLiteral("12"));
        EXPECT_EQ(got[1].startFrame, 60);
        EXPECT_EQ(got[1].endFrame, 67); // 2.25 s is 67.5 frames: the earlier on the tie
        // Taken from the times, not the frames: 60 to 67 is 7 frames, which would give 0.233 s.
        EXPECT_DOUBLE_EQ(got[1].durationSeconds, 0.25);
        // 60 / 3 + 1 = 21. The record number is kept even though this track has just two records.
        EXPECT_EQ(got[1].startRecord, 21);
        EXPECT_TRUE(got[0].scorable());
    }

    TEST(MakeCandidates, StartOutsideTheVideoIsKeptNotScorable)
    {
        Drive d;
        d.posts.fill();
        d.track.append(at(kNorth, kPost04Lon));
        d.track.append(at(kNorth - 0.01, kPost04Lon));
        // By start time the order is 1, 2, 4, 3, so fixation 4 is at index 2 of the result and
        // fixation 3 at index 3.
        d.fixations = { fixation(1, -0.5, -0.2), fixation(2, 0.0, 0.1), fixation(3, 11.0, 11.2),
            fixation(4, 9.9, 10.5) };
        const std::vector<Candidate> got = d.candidates();
        ASSERT_EQ(got.size(), 4u);
        EXPECT_FALSE(got[0].scorable());
        EXPECT_TRUE(got[0].notScorable.contains(QStringLiteral("before the video's first frame")))
            << got[0].notScorable.toStdString();
        EXPECT_FALSE(got[0].startFrame.has_value());
        EXPECT_TRUE(got[0].suggestions.empty());
        EXPECT_TRUE(got[1].scorable());
        // Its end runs past the video (300 frames, 10 s): no end frame to log.
        EXPECT_EQ(got[2].id, QStringLiteral("4"));
        // The start at 9.9 s is frame 297, inside the video; the end at 10.5 s alone makes it not
        // scorable.
        EXPECT_FALSE(got[2].scorable());
        EXPECT_TRUE(got[2].notScorable.contains(QStringLiteral("end"))) << got[2].notScorable.toStdString();
        EXPECT_TRUE(got[3].notScorable.contains(QStringLiteral("after the video's last frame")));

        CandidatePass pass;
        pass.setCandidates(got);
        pass.setFilter(CandidateFilter::All);
        // Candidates that cannot be scored stay in the list but are left out of the total, and
        // nextOpen passes over them. That leaves index 1, fixation 2.
        EXPECT_EQ(pass.total(), 1u);
        EXPECT_EQ(pass.nextOpen(std::nullopt), 1u);
        EXPECT_EQ(pass.nextOpen(1), 1u); // the only one left open
    }

    TEST(MakeCandidates, TrackNotInStepGivesNoSuggestionAndSaysWhy)
    {
        Drive d;
        d.posts.fill();
        d.track.append(at(kNorth, kPost04Lon));
        d.track.append(at(kNorth - 0.01, kPost04Lon));
        d.fixations = { fixation(1, 0.0, 0.1) };
        const std::vector<Candidate> got
            = d.candidates({ false, QStringLiteral("the video is not synchronized") });
        ASSERT_EQ(got.size(), 1u);
        // Scoring needs the frames, not the track, so a track out of step takes away the
        // suggestion and the record but not the scoring.
        EXPECT_TRUE(got[0].scorable());
        EXPECT_TRUE(got[0].suggestions.empty());
        EXPECT_EQ(got[0].noSuggestion, QStringLiteral("the video is not synchronized"));
        EXPECT_FALSE(got[0].startRecord.has_value());
    }

    // A suggestion is what makes a candidate near a post for the filter, and a text in notScorable
    // is what makes it not scorable. The frames are the same for all of them, as the pass is
    // tested on its list order.
    Candidate made(const char* id, bool nearPost, bool scorable = true)
    {
        Candidate c;
        c.id = QString::fromLatin1(id);
        c.startFrame = 0;
        c.endFrame = 1;
        if (nearPost)
            c.suggestions = { { QStringLiteral("04"), 50.0 } };
        if (!scorable)
            c.notScorable = QStringLiteral("outside");
        return c;
    }

    // The time of the decision is left null; these tests depend on the order of the decisions in
    // the list.
    CandidateDecision decided(const char* id, CandidateState state, const char* post = "")
    {
        return { QString::fromLatin1(id), state, QString::fromLatin1(post), QDateTime() };
    }

    TEST(CandidatePass, FiltersMovesAndProgress)
    {
        CandidatePass pass;
        pass.setCandidates(
            { made("a", true), made("b", false), made("c", true), made("d", true), made("e", false, false) });
        // d is decided twice: the rejection comes later, so it replaces the scoring and clears the
        // post with it.
        pass.applyDecisions({ decided("a", CandidateState::Scored, "04 - State"),
            decided("d", CandidateState::Scored, "04 - State"), decided("d", CandidateState::Rejected) });
        EXPECT_EQ(pass.candidates()[0].scoredPost, QStringLiteral("04 - State"));
        EXPECT_EQ(pass.candidates()[3].state, CandidateState::Rejected); // the last decision counts
        EXPECT_EQ(pass.candidates()[3].scoredPost, QString());

        // NearPost is the filter a new pass starts with. It goes by the suggestions and not by the
        // state, so a and d stay listed once decided.
        EXPECT_EQ(pass.filter(), CandidateFilter::NearPost);
        EXPECT_EQ(pass.shown(), (std::vector<std::size_t> { 0, 2, 3 }));
        pass.setFilter(CandidateFilter::OpenOnly);
        // OpenOnly ignores whether a post is near and still lists e, which is open but cannot be
        // scored.
        EXPECT_EQ(pass.shown(), (std::vector<std::size_t> { 1, 2, 4 }));
        pass.setFilter(CandidateFilter::All);
        EXPECT_EQ(pass.shown().size(), 5u);

        pass.setFilter(CandidateFilter::NearPost);
        // Moves take and return indexes into candidates(), not rows of the filtered list: from 0
        // the next is 2, as b is hidden. Without a current candidate, next gives the first shown
        // and previous the last; neither wraps round.
        EXPECT_EQ(pass.next(std::nullopt), 0u);
        EXPECT_EQ(pass.next(0), 2u);
        EXPECT_EQ(pass.next(3), std::nullopt);
        EXPECT_EQ(pass.previous(std::nullopt), 3u);
        EXPECT_EQ(pass.previous(2), 0u);
        EXPECT_EQ(pass.previous(0), std::nullopt);
        EXPECT_EQ(pass.nextOpen(0), 2u);
        EXPECT_EQ(pass.nextOpen(3), 2u); // round to the start
        EXPECT_FALSE(pass.done());
        // The progress does not depend on the filter: b counts in the total of 4 while NearPost
        // hides it. done(), in contrast, looks at the candidates the filter shows.
        EXPECT_EQ(pass.decided(), 2u);
        EXPECT_EQ(pass.total(), 4u); // e cannot be scored

        // The list given replaces the earlier decisions instead of adding to them, so a has to be
        // repeated here to stay scored.
        pass.applyDecisions({ decided("a", CandidateState::Scored, "04 - State"),
            decided("c", CandidateState::Rejected), decided("d", CandidateState::Rejected) });
        EXPECT_TRUE(pass.done()); // b is open, but has no post near
        pass.setFilter(CandidateFilter::All);
        // Showing b, still open, makes the pass unfinished again. e is open too but would not hold
        // it up, as it cannot be scored.
        EXPECT_FALSE(pass.done());
        EXPECT_EQ(pass.nextOpen(std::nullopt), 1u);
        pass.applyDecisions({}); // every decision taken back
        EXPECT_EQ(pass.decided(), 0u);
        EXPECT_EQ(pass.candidates()[0].state, CandidateState::Open);
    }

    TEST(DecisionPace, DecisionsPerMinuteThisSession)
    {
        const QDateTime start = QDateTime::fromString(QStringLiteral("2026-12-18T10:00:00Z"), Qt::ISODate);
        const auto after = [&](int s) { return start.addSecs(s); };
        struct Case {
            const char* name;
            std::vector<QDateTime> times;
            int nowSeconds;
            std::optional<double> expected;
        };
        // Decisions since the start, divided by the minutes passed: 3 in 120 s is 1.5. In the
        // third case one of the two times counts, and 1 in 30 s is 2.0. With no time passed there
        // is no rate, even with a decision made at the start itself.
        const Case cases[] = {
            { "none yet", {}, 60, std::nullopt },
            { "three in two minutes", { after(10), after(50), after(100) }, 120, 1.5 },
            { "one made before the session does not count", { after(-30), after(30) }, 30, 2.0 },
            { "no time passed", { start }, 0, std::nullopt },
        };
        for (const Case& c : cases) {
            const std::optional<double> got = DecisionPace(c.times, start, after(c.nowSeconds));
            // Stops the test on a mismatch, so that *c.expected below is read only when it has a
            // value.
            ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
            if (got) {
                EXPECT_DOUBLE_EQ(*got, *c.expected) << c.name;
            }
        }
    }

    LogEntry logged(const char* post, const char* fixation)
    {
        LogEntry e;
        e.signPost = QString::fromLatin1(post);
        e.fixation = QString::fromLatin1(fixation);
        return e;
    }

    TEST(DefaultFixationNumber, OneMoreThanTheHighestOnThatPost)
    {
        struct Case {
            const char* name;
            std::vector<LogEntry> lines;
            std::int16_t expected;
        };
        // The number is one above the highest logged on the post: 3 then 1 gives 4. A text that is
        // no number is skipped, so "x" and "2" give 3. After 10 the result stays 10 instead of 11,
        // so a number can repeat there.
        const Case cases[] = {
            { "none logged", {}, 1 },
            { "others' posts do not count", { logged("17 - T3", "5") }, 1 },
            { "highest, not last", { logged("04 - State", "3"), logged("04 - State", "1") }, 4 },
            { "a fixation box text that is no number",
                { logged("04 - State", "x"), logged("04 - State", "2") }, 3 },
            { "kept within the box's range", { logged("04 - State", "10") }, 10 },
        };
        for (const Case& c : cases)
            EXPECT_EQ(DefaultFixationNumber(c.lines, QStringLiteral("04 - State")), c.expected) << c.name;
    }

    TEST(SignPostListText, FromTheNumber)
    {
        // The number must match in full: "1" is neither padded to two digits nor taken as the
        // start of a longer one. A number without an entry gives an empty string.
        EXPECT_EQ(SignPostListText(QStringLiteral("04")), QStringLiteral("04 - State"));
        EXPECT_EQ(SignPostListText(QStringLiteral("13")), QString());
        EXPECT_EQ(SignPostListText(QStringLiteral("1")), QString());
    }

} // namespace
} // namespace rira
