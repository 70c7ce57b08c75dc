// The gaze the picture shows at a frame: which samples are the frame's (the frame mapping's rule:
// nearest frame time, the earlier on a tie), the trail before them, the offset, the confidence
// threshold and the fixation.
#include "gaze/gazeatframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rira {
namespace {

    // A video of 10 frames, 25 a second: frame k at k × 40 ms.
    GazeMappingSettings video25(double offsetMs = 0)
    {
        GazeMappingSettings s;
        s.offsetMs = offsetMs;
        for (int k = 0; k < 10; ++k)
            s.videoFrameTimes.push_back(k * 0.04);
        return s;
    }

    GazeAtFrame at(const GazeRecording& r, const std::vector<GazeFixation>& fixations, std::int64_t frame,
        double offsetMs = 0)
    {
        return GazeForFrame(r, fixations, GazeFrameMapping(r, video25(offsetMs)), frame, {});
    }

    GazeSample sample(double time, double x, std::optional<double> confidence = {})
    {
        return GazeSample { time, x, 0.5, confidence, true };
    }

    GazeRecording recordingOf(std::vector<GazeSample> samples)
    {
        GazeRecording r;
        r.samples = std::move(samples);
        return r;
    }

    std::vector<double> timesOf(const std::vector<GazeSample>& samples)
    {
        std::vector<double> out;
        for (const GazeSample& s : samples)
            out.push_back(s.time);
        return out;
    }

    TEST(GazeAtFrame, ASampleBelongsToTheNearestFrameTheEarlierOnATie)
    {
        // Frames 0 and 1 are at 0 and 40 ms: the midpoint is 20 ms.
        const GazeRecording r = recordingOf({ sample(0.0199, 0.1), sample(0.02, 0.2), sample(0.0201, 0.3) });
        EXPECT_EQ(timesOf(at(r, {}, 0).current), (std::vector<double> { 0.0199, 0.02 }));
        EXPECT_EQ(timesOf(at(r, {}, 1).current), (std::vector<double> { 0.0201 }));
    }

    TEST(GazeAtFrame, SamplesBeyondTheVideoBelongToNoFrame)
    {
        // The video starts at its first frame's time; the last frame (360 ms) is shown for as long as
        // the one before it, up to 400 ms.
        const GazeRecording r = recordingOf({ sample(-0.01, 0.2), sample(0.0, 0.25), sample(0.37, 0.3),
            sample(0.399, 0.4), sample(0.4, 0.5) });
        EXPECT_EQ(timesOf(at(r, {}, 0).current), (std::vector<double> { 0.0 }));
        EXPECT_EQ(timesOf(at(r, {}, 9).current), (std::vector<double> { 0.37, 0.399 }));
        EXPECT_TRUE(at(r, {}, 10).current.empty());
        EXPECT_TRUE(at(r, {}, -1).current.empty());
    }

    TEST(GazeAtFrame, TheOffsetMovesTheGazeAgainstTheVideo)
    {
        // Video time = recording time + offset: frame 5 (200 ms) shows the sample of 50 ms.
        const GazeRecording r = recordingOf({ sample(0.05, 0.1), sample(0.2, 0.2) });
        EXPECT_EQ(timesOf(at(r, {}, 5, 150).current), (std::vector<double> { 0.05 }));
        // The other way: frame 1 (40 ms) shows 170–210 ms.
        EXPECT_EQ(timesOf(at(r, {}, 1, -150).current), (std::vector<double> { 0.2 }));
    }

    TEST(GazeAtFrame, TheExportsOwnFrameTimesDecideWhereTheyExist)
    {
        // On the tracker's clock, frame k at 100 + k × 50 ms; the video's own times are not used.
        GazeRecording r = recordingOf({ sample(100.049, 0.1), sample(100.076, 0.2) });
        r.timeBase = GazeTimeBase::RecordingClock;
        r.frameTimes = { 100.0, 100.05, 100.1 };
        EXPECT_EQ(timesOf(at(r, {}, 1).current), (std::vector<double> { 100.049 }));
        EXPECT_EQ(timesOf(at(r, {}, 2).current), (std::vector<double> { 100.076 }));
        // With an offset the video is another than the export's scene video: its own times decide.
        // Less 99.9 s, the samples fall at 149 and 176 ms, both nearest the video's frame 4 (160 ms).
        EXPECT_EQ(timesOf(at(r, {}, 4, -99900).current), (std::vector<double> { 100.049, 100.076 }));
    }

    TEST(GazeAtFrame, TheTrailHoldsTheShownSamplesOfThe200MsBefore)
    {
        // 100 samples a second from 5 ms (none on a tie); frame 8 (320 ms) owns (300, 340] ms.
        std::vector<GazeSample> samples;
        for (int k = 0; k <= 36; ++k)
            samples.push_back(sample(0.005 + k * 0.01, 0.5, k == 20 ? 0.3 : 0.9)); // 205 ms: low confidence
        samples[25].valid = false; // 255 ms
        const GazeRecording r = recordingOf(samples);
        const GazeAtFrame g = at(r, {}, 8);
        ASSERT_EQ(g.current.size(), 4u); // 305, 315, 325, 335 ms
        EXPECT_NEAR(g.current.front().time, 0.305, 1e-9);
        // The trail: from 120 ms (320 − 200) to the frame's own: 125..295 ms, 18 samples less two.
        ASSERT_EQ(g.trail.size(), 16u);
        EXPECT_NEAR(g.trail.front().time, 0.125, 1e-9);
        EXPECT_NEAR(g.trail.back().time, 0.295, 1e-9);
        for (const GazeSample& s : g.trail) {
            EXPECT_GT(std::abs(s.time - 0.205), 1e-9);
            EXPECT_GT(std::abs(s.time - 0.255), 1e-9);
        }
    }

    TEST(GazeAtFrame, TheFixationIsTheOneHoldingTheFramesTime)
    {
        const GazeRecording r = recordingOf({});
        std::vector<GazeFixation> fixations(2);
        fixations[0].id = 7;
        fixations[0].start = 0.0;
        fixations[0].end = 0.09; // frames 0..2: its end is nearest frame 2 (80 ms)
        fixations[1].id = 8;
        fixations[1].start = 0.2; // frame 5
        fixations[1].end = 0.29; // frames 5..7: its end is nearest frame 7 (280 ms)
        struct Row {
            std::int64_t frame;
            std::optional<std::int64_t> id;
        };
        for (const Row& row : { Row { 0, 7 }, Row { 2, 7 }, Row { 3, {} }, Row { 4, {} }, Row { 5, 8 },
                 Row { 7, 8 }, Row { 8, {} } }) {
            SCOPED_TRACE(row.frame);
            const GazeAtFrame g = at(r, fixations, row.frame);
            ASSERT_EQ(g.fixation.has_value(), row.id.has_value());
            if (row.id) {
                EXPECT_EQ(g.fixation->id, *row.id);
            }
        }
    }

} // namespace
} // namespace rira
