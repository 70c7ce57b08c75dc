/*
 * Checks how the fixations of a drive become glances at sign posts, and how distances, speeds and
 * passed posts are read from its track. The first tests fill a FixationLog, run MeasureDrive with
 * a list of posts and read the measures it returns for each post. The later ones build short
 * TrackTables from known coordinates and times and give them to PassedPosts, DistanceToPost and
 * SpeedAtRecord. Fixations and signs are indexed from 0, but track records are numbered from 1.
 */
#include "measures/glances.h"

#include "geo/signposts.h"
#include "track/tracktable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace rira {
namespace {

    constexpr double kPal = 0.04; // 25 frames per second
    // Has no exact binary value, so sums of such frames can land just beside 0.3 s or 2 s. The
    // cases at exactly those limits use it to show that rounding does not tip the result.
    constexpr double kNtsc = 1.0 / 30.0;

    // A fixation on `post` from frame s to e (none: no end), 25 frames per second unless told.
    Fixation fix(const char* post, std::int64_t s, std::optional<std::int64_t> e,
        std::optional<double> startDistance = {}, std::optional<double> endDistance = {},
        std::optional<double> speed = {}, double period = kPal)
    {
        Fixation f;
        f.signPost = QString::fromLatin1(post);
        f.fixation = QStringLiteral("1");
        f.startFrame = s;
        f.endFrame = e;
        f.startDistanceMetres = startDistance;
        f.endDistanceMetres = endDistance;
        f.startSpeedKmh = speed;
        f.framePeriodSeconds = period;
        return f;
    }

    // The cases fill this by position, so a field added or moved here shifts the values in all of
    // them.
    struct Expected {
        bool lookedAt;
        int fixations;
        int glances;
        std::optional<double> firstDistance;
        std::optional<double> lastDistance;
        std::optional<double> firstSpeed;
        double total;
        // Empty when there is no glance, whereas the total is then 0.
        std::optional<double> mean;
        std::optional<double> longest;
        // Counts glances strictly longer than 2 s: 50 frames at 0.04 s do not count, 51 do.
        int over2;
        // Fixations with no end frame. They are still measured, as lasting one frame.
        int withoutEnd;
    };

    struct MeasureCase {
        const char* name;
        std::vector<Fixation> fixations;
        Expected post04; // the measures of post "04"
    };

    // A mismatch in presence returns from this helper only, so the caller goes on to the next
    // figure. It also guards the dereference: past it, an expected value implies an actual one.
    void expectNear(
        const std::optional<double>& actual, const std::optional<double>& expected, const char* what)
    {
        ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
        if (expected) {
            EXPECT_NEAR(*actual, *expected, 1e-9) << what;
        }
    }

    // Expected values worked out by hand from the definitions: a fixation from frame s to e covers
    // s*T .. (e+1)*T; at 25 frames per second one frame is 0.04 s, so frames 100..109 are 4.00 .. 4.40 s.
    TEST(MeasureDrive, TableOfCases)
    {
        // A glance lasts from its first start to its latest end, with the gaps inside counted. In
        // the second case that is 127 · 0.04 − 100 · 0.04 = 1.08 s, not the 0.80 s of the two
        // fixations added up. Where the gap is too long, or another line comes between, each part
        // counts for itself and the total is 0.80 s.
        const MeasureCase cases[] = {
            { "one fixation: 10 frames = 0.40 s", { fix("04", 100, 109, 150.0, 140.0, 50.0) },
                { true, 1, 1, 150.0, 140.0, 50.0, 0.40, 0.40, 0.40, 0, 0 } },
            { "two within the gap: 4.40 -> 4.68 is 0.28 s; one glance 4.00 .. 5.08",
                { fix("04", 100, 109, 150.0, 140.0, 50.0), fix("04", 117, 126, 130.0, 120.0, 49.0) },
                { true, 2, 1, 150.0, 120.0, 50.0, 1.08, 1.08, 1.08, 0, 0 } },
            { "two beyond the gap: 4.40 -> 4.72 is 0.32 s; two glances of 0.40 s",
                { fix("04", 100, 109, 150.0, 140.0, 50.0), fix("04", 118, 127, 130.0, 120.0, 49.0) },
                { true, 2, 2, 150.0, 120.0, 50.0, 0.80, 0.40, 0.40, 0, 0 } },
            { "a gap of exactly 300 ms (9 frames at 30/s) continues: 0 .. 70/30 s, over 2 s",
                { fix("04", 0, 29, 90.0, 80.0, {}, kNtsc), fix("04", 39, 69, 70.0, 60.0, {}, kNtsc) },
                { true, 2, 1, 90.0, 60.0, {}, 70.0 / 30.0, 70.0 / 30.0, 70.0 / 30.0, 1, 0 } },
            { "another sign between: 04 is two glances though its gap is 0.24 s",
                { fix("04", 100, 109, 150.0, 140.0), fix("05", 112, 113), fix("04", 116, 125, 130.0, 120.0) },
                { true, 2, 2, 150.0, 120.0, {}, 0.80, 0.40, 0.40, 0, 0 } },
            { "a line with no post between also ends the glance",
                { fix("04", 100, 109), fix("", 111, 111), fix("04", 113, 122) },
                { true, 2, 2, {}, {}, {}, 0.80, 0.40, 0.40, 0, 0 } },
            { "a line with no end: one frame (0.04 s); last look is its start distance",
                { fix("04", 100, std::nullopt, 150.0, std::nullopt, 40.0) },
                { true, 1, 1, 150.0, 150.0, 40.0, 0.04, 0.04, 0.04, 0, 1 } },
            { "a glance of exactly 2 s (frames 0..49) is not over 2 s", { fix("04", 0, 49) },
                { true, 1, 1, {}, {}, {}, 2.0, 2.0, 2.0, 0, 0 } },
            { "exactly 2 s at 30 frames per second (0..59), where 60 * T rounds",
                { fix("04", 0, 59, {}, {}, {}, kNtsc) }, { true, 1, 1, {}, {}, {}, 2.0, 2.0, 2.0, 0, 0 } },
            { "one frame over 2 s (0..50 = 2.04 s) is", { fix("04", 0, 50) },
                { true, 1, 1, {}, {}, {}, 2.04, 2.04, 2.04, 1, 0 } },
            { "never looked at: no distances, total 0, no mean", { fix("05", 100, 109, 10.0, 5.0) },
                { false, 0, 0, {}, {}, {}, 0.0, {}, {}, 0, 0 } },
            { "logged out of time order: the earliest in the video is the first look",
                { fix("04", 300, 309, 20.0, 10.0, 30.0), fix("04", 100, 109, 150.0, 140.0, 50.0) },
                { true, 2, 2, 150.0, 10.0, 50.0, 0.80, 0.40, 0.40, 0, 0 } },
            { "last look is the fixation that ends last, not the one that starts last",
                { fix("04", 100, 200, 150.0, 50.0), fix("04", 150, 160, 100.0, 90.0) },
                { true, 2, 1, 150.0, 50.0, {}, 201 * kPal - 4.0, 201 * kPal - 4.0, 201 * kPal - 4.0, 1, 0 } },
            { "a distance not recorded stays empty, not 0", { fix("04", 100, 109, std::nullopt, 140.0) },
                { true, 1, 1, {}, 140.0, {}, 0.40, 0.40, 0.40, 0, 0 } },
            // A glance goes on to the latest end so far: the short fixations inside the long one
            // neither end it nor shorten it. Measuring from the end of the fixation just before would
            // make 10–20 -> 40–45 a gap of 19 frames (0.63 s) and two glances.
            { "nested: 0-100, 10-20, 40-45 at 30/s are one glance of 101/30 = 3.37 s",
                { fix("04", 0, 100, {}, {}, {}, kNtsc), fix("04", 10, 20, {}, {}, {}, kNtsc),
                    fix("04", 40, 45, {}, {}, {}, kNtsc) },
                { true, 3, 1, {}, {}, {}, 101 / 30.0, 101 / 30.0, 101 / 30.0, 1, 0 } },
            { "three glances 0.40, 0.80, 0.12 s: mean 0.44, longest 0.80",
                { fix("04", 0, 9), fix("04", 100, 119), fix("04", 200, 202) },
                { true, 3, 3, {}, {}, {}, 1.32, 0.44, 0.80, 0, 0 } },
        };
        for (const MeasureCase& c : cases) {
            SCOPED_TRACE(c.name);
            FixationLog log;
            log.fixations = c.fixations;
            // No gap is given, so the default applies; the cases place it at 300 ms. Post 04 is
            // listed first, which is why its measures are at index 0.
            const DriveMeasures drive = MeasureDrive(log, { QStringLiteral("04"), QStringLiteral("05") });
            // Both listed posts must have an entry, also the one without a fixation, before index
            // 0 is read.
            ASSERT_GE(drive.signs.size(), 2u);
            const SignMeasures& m = drive.signs[0];
            const Expected& e = c.post04;
            EXPECT_EQ(m.signPost, QStringLiteral("04"));
            EXPECT_EQ(m.lookedAt, e.lookedAt);
            EXPECT_EQ(m.fixations, e.fixations);
            EXPECT_EQ(m.glances, e.glances);
            expectNear(m.firstLookDistanceMetres, e.firstDistance, "first-look distance");
            expectNear(m.lastLookDistanceMetres, e.lastDistance, "last-look distance");
            expectNear(m.firstLookSpeedKmh, e.firstSpeed, "first-look speed");
            EXPECT_NEAR(m.totalGlanceSeconds, e.total, 1e-9);
            expectNear(m.meanGlanceSeconds, e.mean, "mean glance");
            expectNear(m.longestGlanceSeconds, e.longest, "longest glance");
            EXPECT_EQ(m.glancesOverTwoSeconds, e.over2);
            EXPECT_EQ(m.fixationsWithoutEnd, e.withoutEnd);
            // Empty means unknown, which differs from false, the answer for a track that was read
            // and did not come near the post.
            EXPECT_FALSE(m.passed.has_value()); // the track was not read
        }
    }

    TEST(MeasureDrive, GlancesListTheirFixationsInTimeOrder)
    {
        FixationLog log;
        // Logged out of order on purpose. By start frame the order is 100, 112, 118, which are the
        // indices 1, 2, 0. The gaps of 2 frames each, 0.08 s, keep them one glance.
        log.fixations = { fix("04", 118, 127), fix("04", 100, 109), fix("04", 112, 115) };
        const DriveMeasures drive = MeasureDrive(log, { QStringLiteral("04") });
        ASSERT_EQ(drive.signs[0].glanceList.size(), 1u);
        const Glance& g = drive.signs[0].glanceList[0];
        EXPECT_EQ(g.fixations, (std::vector<std::size_t> { 1, 2, 0 }));
        EXPECT_NEAR(g.startSeconds, 4.00, 1e-9);
        // The end frame is covered in full: (127 + 1) · 0.04 = 5.12 s.
        EXPECT_NEAR(g.endSeconds, 5.12, 1e-9);
    }

    TEST(MeasureDrive, TheGapIsASetting)
    {
        // 4.40 -> 4.72 s is a gap of 0.32 s: two glances at 300 ms, one at 400 ms, two at 0.
        FixationLog log;
        log.fixations = { fix("04", 100, 109), fix("04", 118, 127) };
        // The third argument is the longest gap, in seconds, that still continues a glance.
        EXPECT_EQ(MeasureDrive(log, { QStringLiteral("04") }, 0.3).signs[0].glances, 2);
        EXPECT_EQ(MeasureDrive(log, { QStringLiteral("04") }, 0.4).signs[0].glances, 1);
        EXPECT_EQ(MeasureDrive(log, { QStringLiteral("04") }, 0.0).signs[0].glances, 2);
        // Back to back (next frame) is one glance even with no gap allowed.
        log.fixations = { fix("04", 100, 109), fix("04", 110, 119) };
        // Frame 109 ends where 110 starts, at 4.40 s, so the gap is 0 and a limit of 0 still
        // admits it.
        EXPECT_EQ(MeasureDrive(log, { QStringLiteral("04") }, 0.0).signs[0].glances, 1);
    }

    TEST(MeasureDrive, PassedPostsAndTheDrive)
    {
        // 04 passed and never looked at; 05 passed and looked at; 06 not passed, looked at.
        FixationLog log;
        log.fixations = { fix("05", 100, 109), fix("06", 200, 249) };
        // The list of passed posts is taken into account only with this flag set; the end of the
        // test clears it again with the list still filled.
        log.trackRead = true;
        log.passedPosts = { QStringLiteral("04"), QStringLiteral("05") };
        const DriveMeasures drive
            = MeasureDrive(log, { QStringLiteral("04"), QStringLiteral("05"), QStringLiteral("06") });
        ASSERT_EQ(drive.signs.size(), 3u);
        EXPECT_EQ(drive.signs[0].passed, true);
        EXPECT_FALSE(drive.signs[0].lookedAt);
        EXPECT_EQ(drive.signs[1].passed, true);
        // Compares the optional with false, so an empty value would fail here, which EXPECT_FALSE
        // on has_value could not tell from a real answer.
        EXPECT_EQ(drive.signs[2].passed, false);
        EXPECT_TRUE(drive.signs[2].lookedAt);
        EXPECT_EQ(drive.postsPassed, 2);
        // Only 05 is both passed and looked at. Post 06 was looked at but not passed, so it does
        // not count here.
        EXPECT_EQ(drive.passedPostsLookedAt, 1);
        // The total takes in 06 too, passed or not: 10 frames on 05 and 50 frames on 06.
        EXPECT_NEAR(drive.totalSignSeconds, 0.40 + 2.00, 1e-9);

        log.trackRead = false;
        const DriveMeasures unknown = MeasureDrive(log, { QStringLiteral("04") });
        EXPECT_FALSE(unknown.postsPassed.has_value());
        EXPECT_FALSE(unknown.signs[0].passed.has_value());
    }

    TEST(MeasureDrive, PostsOutsideTheListComeAfterItInOrder)
    {
        // Listed posts keep the order of the list, even with 05 before 04. Logged posts missing
        // from it follow in ascending order, so 31 comes before 42 although 42 was logged first.
        FixationLog log;
        log.fixations = { fix("42", 1, 2), fix("04", 3, 4), fix("31", 5, 6) };
        const DriveMeasures drive = MeasureDrive(log, { QStringLiteral("05"), QStringLiteral("04") });
        ASSERT_EQ(drive.signs.size(), 4u);
        EXPECT_EQ(drive.signs[0].signPost, QStringLiteral("05"));
        EXPECT_EQ(drive.signs[1].signPost, QStringLiteral("04"));
        EXPECT_EQ(drive.signs[2].signPost, QStringLiteral("31"));
        EXPECT_EQ(drive.signs[3].signPost, QStringLiteral("42"));
        EXPECT_EQ(drive.signs[3].fixations, 1);
    }

    TEST(SignPostNumbers, AreTheListsTwoCharacterNumbers)
    {
        const std::vector<QString> numbers = SignPostNumbers();
        ASSERT_EQ(numbers.size(), 18u);
        // Numbers 01 to 19 without 13 make 18 entries, so from index 12 on the number is the index
        // plus 2.
        EXPECT_EQ(numbers.front(), QStringLiteral("01"));
        EXPECT_EQ(numbers[11], QStringLiteral("12"));
        EXPECT_EQ(numbers[12], QStringLiteral("14")); // there is no post 13
        EXPECT_EQ(numbers.back(), QStringLiteral("19"));
        EXPECT_EQ(SignPostNumber(QStringLiteral("04 - State")), QStringLiteral("04"));
        EXPECT_EQ(SignPostNumber(QString()), QString());
    }

    // Coordinates are degrees times 100 plus minutes: 4448.076 is 44° 48.076′. Adding 0.1
    // therefore moves a tenth of a minute north, as long as the minutes stay below 60.
    TrackRecord at(double ddmmLat, double ddmmLon)
    {
        TrackRecord r;
        r.dblLatitude = ddmmLat;
        r.dblLongitude = ddmmLon;
        return r;
    }

    // Post 04 stands at 4448.076075 N, 9255.360736 and is the northernmost; due north of it the
    // nearest other posts (17, 18) are more than 240 m away. On this sphere a tenth of a minute of
    // latitude is R * (0.1 / 60) * pi / 180 = 6367000 * 2.908882e-5 = 185.21 m.
    constexpr double kPost04Lat = 4448.076075;
    // The post's latitude as distances read it: minutes rounded to five decimals (48.07607).
    constexpr double kPost04LatRead = 4448.07607;
    constexpr double kPost04Lon = 9255.360736;
    const double kTenthMinuteMetres = 6367000.0 * (0.1 / 60.0) * std::numbers::pi / 180.0;

    TEST(PassedPosts, WithinTwoHundredMetres)
    {
        // A table has no coordinates until fill() is called; the last check of this test relies on
        // that.
        SignPostTable posts;
        posts.fill();
        struct Case {
            double minutesNorth;
            std::vector<QString> passed;
        };
        const Case cases[] = {
            { 0.10, { QStringLiteral("04") } }, // 185.2 m
            { 0.11, {} }, // 203.7 m
        };
        for (const Case& c : cases) {
            TrackTable track;
            track.append(at(kPost04Lat + c.minutesNorth, kPost04Lon));
            // A second record far off shows that one record within range is enough to pass a post,
            // and that a distant one adds none.
            track.append(at(kPost04Lat + 1.0, kPost04Lon)); // 1.85 km away
            EXPECT_EQ(PassedPosts(track, posts), c.passed) << c.minutesNorth;
        }
        EXPECT_TRUE(PassedPosts(TrackTable {}, posts).empty());
        // A table without coordinates passes nothing, though the track runs over the post.
        TrackTable over;
        over.append(at(kPost04Lat, kPost04Lon));
        EXPECT_TRUE(PassedPosts(over, SignPostTable {}).empty());
    }

    TEST(DistanceToPost, FromARecordToAListedPost)
    {
        SignPostTable posts;
        posts.fill();
        TrackTable track;
        // Starts from the rounded latitude. The unrounded one differs by 0.000005 minute, about 9
        // mm on the ground, which is more than the 1 mm allowed below.
        track.append(at(kPost04LatRead + 0.1, kPost04Lon));
        const std::optional<double> d = DistanceToPost(track, 1, posts, QStringLiteral("04"));
        ASSERT_TRUE(d);
        EXPECT_NEAR(*d, kTenthMinuteMetres, 1e-3);
        // Records run from 1 to the track's length, so with one record both 0 and 2 are outside
        // and give no distance.
        EXPECT_FALSE(DistanceToPost(track, 0, posts, QStringLiteral("04")));
        EXPECT_FALSE(DistanceToPost(track, 2, posts, QStringLiteral("04")));
        EXPECT_FALSE(DistanceToPost(track, 1, posts, QStringLiteral("13"))); // no such post
        EXPECT_FALSE(DistanceToPost(track, 1, posts, QString()));
        EXPECT_FALSE(DistanceToPost(track, 1, SignPostTable {}, QStringLiteral("04"))); // no coordinates
    }

    TrackRecord timed(double ddmmLat, const char* time)
    {
        TrackRecord r = at(ddmmLat, kPost04Lon);
        const std::string text(time);
        // The time field has a fixed width: it is blanked first, so that a shorter text leaves
        // only spaces behind it, and at most 10 characters are copied.
        std::fill(r.strGPSTime.begin(), r.strGPSTime.end(), ' ');
        std::copy(text.begin(),
            text.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(text.size(), 10)),
            r.strGPSTime.begin());
        return r;
    }

    TEST(SpeedAtRecord, FromTheRecordsAroundIt)
    {
        // Northward 0.01 minute of latitude a second: 18.5208 m/s, that is 66.675 km/h (hand:
        // 6367000 * (0.01 / 60) * pi / 180 = 18.52082 m; * 3.6 = 66.67495).
        const double kmh = kTenthMinuteMetres / 10.0 * 3.6;
        // The speed at a record comes from the records on either side of it, or from the record
        // itself and its one neighbour at the ends of the track. Records 4 and 5 share a time, yet
        // record 4 has a speed, because it is measured from record 3 to record 5, which are 1 s
        // apart.
        TrackTable track;
        track.append(timed(4448.00, "12:00:00"));
        track.append(timed(4448.01, "12:00:01"));
        track.append(timed(4448.02, "12:00:02"));
        track.append(timed(4448.04, "12:00:03")); // twice as fast from here
        track.append(timed(4448.05, "12:00:03")); // same time as the one before
        track.append(timed(4448.06, "nonsense"));

        struct Case {
            std::int32_t line;
            std::optional<double> expected;
        };
        const Case cases[] = {
            { 1, kmh }, // the first record and the next
            { 2, kmh }, // records 1 and 3: 0.02 min in 2 s
            { 3, 1.5 * kmh }, // records 2 and 4: 0.03 min in 2 s
            { 4, 3.0 * kmh }, // records 3 and 5: 0.03 min in 1 s
            { 5, std::nullopt }, // record 6's time does not read
            { 6, std::nullopt },
            { 0, std::nullopt },
            { 7, std::nullopt },
        };
        for (const Case& c : cases) {
            const std::optional<double> speed = SpeedAtRecord(track, c.line);
            // Presence is compared first, so that the speed is read only when there is one.
            ASSERT_EQ(speed.has_value(), c.expected.has_value()) << c.line;
            if (c.expected) {
                EXPECT_NEAR(*speed, *c.expected, 1e-6) << c.line;
            }
        }

        // Two records at one time leave no time to divide by, so there is no speed, even though
        // the position changed.
        TrackTable still;
        still.append(timed(4448.00, "12:00:00"));
        still.append(timed(4448.01, "12:00:00"));
        EXPECT_FALSE(SpeedAtRecord(still, 1)) << "equal times";
        // A single record has no neighbour to measure to.
        TrackTable one;
        one.append(timed(4448.00, "12:00:00"));
        EXPECT_FALSE(SpeedAtRecord(one, 1));

        // The time of day falls from 86399 s to 1 s. Taken across midnight the span is 2 s, and
        // 0.02 minute in 2 s is the same speed as before; a plain difference would be −86398 s.
        TrackTable midnight;
        midnight.append(timed(4448.00, "23:59:59"));
        midnight.append(timed(4448.02, "00:00:01"));
        const std::optional<double> past = SpeedAtRecord(midnight, 2);
        ASSERT_TRUE(past);
        EXPECT_NEAR(*past, kmh, 1e-6);
    }

} // namespace
} // namespace rira
