// The sign post suggested for a fixation from the track: the posts within 200 m that the car is
// approaching, nearest first.
#include "measures/signsuggestion.h"
#include "geo/signposts.h"
#include "track/tracktable.h"

#include <gtest/gtest.h>

#include <vector>

namespace rira {
namespace {

    TrackRecord at(double ddmmLat, double ddmmLon)
    {
        TrackRecord r;
        r.dblLatitude = ddmmLat;
        r.dblLongitude = ddmmLon;
        return r;
    }

    // Post 04 stands at 4448.076075 N, 9255.360736; post 17 at 4448.045845, 9255.303611. From a
    // point 0.05' of latitude north of post 04 (on its meridian), worked out by hand on the sphere
    // of radius 6,367,000 m (1' = 1852.1 m; a minute of longitude at 44.8 deg is 0.7096 of that):
    // post 04 is 0.05' = 92.6 m away; post 17 is 0.0802' (148.6 m) south and 0.0571' (75.1 m) west,
    // 166.5 m; posts 11, 10 and 18 lie 231.6 m, 210.8 m and about 249 m away, outside 200 m.
    constexpr double kPost04Lat = 4448.076075;
    constexpr double kPost04Lon = 9255.360736;
    constexpr double kNorth = kPost04Lat + 0.05;

    struct Case {
        const char* name;
        std::vector<TrackRecord> records;
        std::vector<QString> expected; // nearest first
    };

    TEST(SuggestedPosts, ApproachedPostsWithinTwoHundredMetresNearestFirst)
    {
        SignPostTable posts;
        posts.fill();
        const Case cases[] = {
            { "south towards both", { at(kNorth, kPost04Lon), at(kNorth - 0.01, kPost04Lon) },
                { QStringLiteral("04"), QStringLiteral("17") } },
            { "north away from both", { at(kNorth, kPost04Lon), at(kNorth + 0.01, kPost04Lon) }, {} },
            { "west: away from 04, towards 17", { at(kNorth, kPost04Lon), at(kNorth, kPost04Lon - 0.01) },
                { QStringLiteral("17") } },
            { "standing, then south: read from the first record that moved",
                { at(kNorth, kPost04Lon), at(kNorth, kPost04Lon), at(kNorth - 0.01, kPost04Lon) },
                { QStringLiteral("04"), QStringLiteral("17") } },
            { "standing to the end of the track", { at(kNorth, kPost04Lon), at(kNorth, kPost04Lon) }, {} },
            { "the last record", { at(kNorth, kPost04Lon) }, {} },
            { "far from every post", { at(kPost04Lat + 1.0, kPost04Lon), at(kPost04Lat + 0.99, kPost04Lon) },
                {} },
        };
        for (const Case& c : cases) {
            TrackTable track;
            for (const TrackRecord& r : c.records)
                track.append(r);
            std::vector<QString> got;
            for (const SuggestedPost& s : SuggestedPosts(track, 1, posts))
                got.push_back(s.post);
            EXPECT_EQ(got, c.expected) << c.name;
        }
    }

    TEST(SuggestedPosts, DistanceIsFromTheFixationsRecord)
    {
        SignPostTable posts;
        posts.fill();
        TrackTable track;
        track.append(at(kNorth, kPost04Lon));
        track.append(at(kNorth - 0.01, kPost04Lon));
        const std::vector<SuggestedPost> s = SuggestedPosts(track, 1, posts);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_NEAR(s[0].distanceMetres, 92.6, 0.1);
        EXPECT_NEAR(s[1].distanceMetres, 166.5, 0.3);
    }

    TEST(SuggestedPosts, NoneOutsideTheTrackOrWithoutCoordinates)
    {
        SignPostTable posts;
        posts.fill();
        TrackTable track;
        track.append(at(kNorth, kPost04Lon));
        track.append(at(kNorth - 0.01, kPost04Lon));
        EXPECT_TRUE(SuggestedPosts(track, 0, posts).empty());
        EXPECT_TRUE(SuggestedPosts(track, 3, posts).empty());
        EXPECT_TRUE(SuggestedPosts(track, 1, SignPostTable {}).empty());
    }

} // namespace
} // namespace rira
