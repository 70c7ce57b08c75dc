// Fixation detection on short worked sequences. Every sequence is 100 samples a second (10 ms apart)
// with a 90° × 90° field of view, and the positions are written as angles from the picture's centre:
// x = 0.5 + tan(θ)/2 is exactly θ degrees right of it (tan(90°/2) = 1), so the angle between two
// samples on the centre line is the difference of their θ. The expected fixations were worked out
// by hand from the definitions in fixationdetection.h; each case's comment shows the working.
#include "gaze/fixationdetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace rira {
namespace {

    constexpr double kPeriod = 0.01;

    double at(double deg)
    {
        return 0.5 + std::tan(deg * std::numbers::pi / 180.0) / 2.0;
    }

    // Samples 10 ms apart from time 0 at the angles given, on the picture's horizontal centre line.
    std::vector<GazeSample> along(const std::vector<double>& degrees)
    {
        std::vector<GazeSample> out;
        for (std::size_t k = 0; k < degrees.size(); ++k)
            out.push_back(GazeSample { static_cast<double>(k) * kPeriod, at(degrees[k]), 0.5, {}, true });
        return out;
    }

    std::vector<double> repeat(double deg, int count)
    {
        return std::vector<double>(count, deg);
    }

    std::vector<double> join(std::initializer_list<std::vector<double>> parts)
    {
        std::vector<double> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    FixationDetectionSettings settings(FixationDetectionSettings::Method method)
    {
        FixationDetectionSettings s;
        s.method = method;
        s.fieldOfViewXDeg = 90.0;
        s.fieldOfViewYDeg = 90.0;
        return s;
    }
    const FixationDetectionSettings kIvt = settings(FixationDetectionSettings::Method::IVT);
    const FixationDetectionSettings kIdt = settings(FixationDetectionSettings::Method::IDT);

    struct Expected {
        double start, end, x;
        double y = 0.5;
    };

    void expectFixations(
        const std::vector<GazeFixation>& actual, const std::vector<Expected>& expected, FixationSource source)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            SCOPED_TRACE("fixation " + std::to_string(k + 1));
            EXPECT_EQ(actual[k].id, static_cast<std::int64_t>(k) + 1);
            EXPECT_EQ(actual[k].source, source);
            EXPECT_NEAR(actual[k].start, expected[k].start, 1e-9);
            EXPECT_NEAR(actual[k].end, expected[k].end, 1e-9);
            EXPECT_NEAR(actual[k].x, expected[k].x, 1e-9);
            EXPECT_NEAR(actual[k].y, expected[k].y, 1e-9);
            EXPECT_FALSE(actual[k].startFrame.has_value());
        }
    }

    struct Case {
        const char* name;
        std::vector<double> degrees;
        std::vector<Expected> expected;
    };

    void PrintTo(const Case& c, std::ostream* os)
    {
        *os << c.name;
    }

    // I-VT: a sample's velocity is (θ[k+1] − θ[k−1]) / 20 ms (its neighbours are the window's ends;
    // the first and last samples use themselves and their one neighbour, over 10 ms). At most
    // 30 °/s is a fixation sample.
    class IvtCase : public testing::TestWithParam<Case> { };

    TEST_P(IvtCase, FindsTheWorkedFixations)
    {
        expectFixations(
            DetectFixations(along(GetParam().degrees), kIvt), GetParam().expected, FixationSource::IVT);
    }

    INSTANTIATE_TEST_SUITE_P(Worked, IvtCase,
        testing::Values(
            // s0..s9 at 0°, s10 5°, s11 10°, s12..s24 15°. s9: (5 − 0)/0.02 = 250 °/s, s10 and s11
            // 500, s12: (15 − 10)/0.02 = 250; all others 0. Fixations s0..s8 (0–80 ms) and s13..s24
            // (130–240 ms); 50 ms apart but 15° apart, so not merged.
            Case { "TwoFixationsAroundASaccade", join({ repeat(0, 10), { 5, 10 }, repeat(15, 13) }),
                { { 0.0, 0.08, at(0) }, { 0.13, 0.24, at(15) } } },
            // s0..s5 at 0°, s6 5°, s7 10°, s8..s20 15°: s0..s4 is 40 ms, under 60 ms, and dropped;
            // s8 is a saccade sample (250 °/s); s9..s20 is 90–200 ms.
            Case { "ShorterThanTheMinimumIsDropped", join({ repeat(0, 6), { 5, 10 }, repeat(15, 13) }),
                { { 0.09, 0.20, at(15) } } },
            // s0..s7 at 0°, s8 5°, s9 10°, s10..s20 15°: s0..s6 lasts exactly 60 ms and is kept.
            Case { "ExactlyTheMinimumIsKept", join({ repeat(0, 8), { 5, 10 }, repeat(15, 11) }),
                { { 0.0, 0.06, at(0) }, { 0.11, 0.20, at(15) } } }),
        [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

    TEST(IvtDrift, TheThresholdSeparatesSlowFromFastMovement)
    {
        // 0.25° every 10 ms is 25 °/s: under the threshold, one fixation of all 21 samples at the
        // mean of their positions. 0.35° every 10 ms is 35 °/s: every sample is over it.
        std::vector<double> slow, fast;
        double meanX = 0;
        for (int k = 0; k <= 20; ++k) {
            slow.push_back(0.25 * k);
            fast.push_back(0.35 * k);
            meanX += at(0.25 * k) / 21.0;
        }
        expectFixations(DetectFixations(along(slow), kIvt), { { 0.0, 0.20, meanX } }, FixationSource::IVT);
        EXPECT_TRUE(DetectFixations(along(fast), kIvt).empty());
    }

    TEST(IvtDrift, ASlowTrackerGetsItsVelocityFromItsNeighbours)
    {
        // 30 samples a second: no other sample lies within 10 ms of one, so each sample's velocity
        // is over its two neighbours (66.7 ms). 0.5° a sample is 15 °/s: one fixation of all 12
        // samples; 1.2° a sample is 36 °/s: none.
        for (const auto& [step, found] : { std::pair { 0.5, true }, std::pair { 1.2, false } }) {
            SCOPED_TRACE(step);
            std::vector<GazeSample> samples;
            double meanX = 0;
            for (int k = 0; k < 12; ++k) {
                samples.push_back(GazeSample { k / 30.0, at(step * k), 0.5, {}, true });
                meanX += at(step * k) / 12;
            }
            const auto fixations = DetectFixations(samples, kIvt);
            if (found)
                expectFixations(fixations, { { 0.0, 11 / 30.0, meanX } }, FixationSource::IVT);
            else
                EXPECT_TRUE(fixations.empty());
        }
    }

    // Merging: s0..s9 at 0°, then the saccade's samples, then 10 samples at θ. The first fixation is
    // always s0..s8 (0–80 ms; s9 sees the saccade's first sample); the second starts one sample after
    // the saccade (that sample sees its last one). Both have 9 samples, so a merged position is the
    // plain mean of the two.
    struct MergeCase {
        const char* name;
        std::vector<double> saccade;
        double theta;
        std::vector<Expected> expected;
    };
    void PrintTo(const MergeCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class IvtMerge : public testing::TestWithParam<MergeCase> { };

    TEST_P(IvtMerge, JoinsFixationsCloseInTimeAndPlace)
    {
        const MergeCase& c = GetParam();
        const auto samples = along(join({ repeat(0, 10), c.saccade, repeat(c.theta, 10) }));
        expectFixations(DetectFixations(samples, kIvt), c.expected, FixationSource::IVT);
    }

    INSTANTIATE_TEST_SUITE_P(Worked, IvtMerge,
        testing::Values(
            // second s13..s21 (130–210 ms): 50 ms and 0.3° after the first: one fixation 0–210 ms.
            MergeCase { "CloseInTimeAndPlace", { 2, 2 }, 0.3, { { 0.0, 0.21, (at(0) + at(0.3)) / 2 } } },
            // the same 50 ms, but 0.7° apart: two.
            MergeCase { "TooFarApart", { 2, 2 }, 0.7, { { 0.0, 0.08, at(0) }, { 0.13, 0.21, at(0.7) } } },
            // second s15..s23 (150–230 ms): 70 ms after the first: merged.
            MergeCase { "SeventyMsAfter", { 2, 4, 6, 8 }, 0.3, { { 0.0, 0.23, (at(0) + at(0.3)) / 2 } } },
            // second s16..s24 (160–240 ms): 80 ms after the first, over 75 ms: two.
            MergeCase { "EightyMsAfter", { 2, 4, 6, 8, 10 }, 0.3,
                { { 0.0, 0.08, at(0) }, { 0.16, 0.24, at(0.3) } } }),
        [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

    // Gaps: s0..s9 at 0°, s16..s24 at 0.2°, and the samples between them gaps.
    std::vector<GazeSample> withGap(int firstGap, int lastGap, bool byConfidence)
    {
        auto samples = along(join({ repeat(0, 10), repeat(0.1, 6), repeat(0.2, 9) }));
        for (int k = firstGap; k <= lastGap; ++k) {
            if (byConfidence)
                samples[k].confidence = 0.3;
            else
                samples[k].valid = false;
        }
        return samples;
    }

    TEST(IvtGaps, AShortGapIsFilledOnTheLineBetweenItsNeighbours)
    {
        // s10..s15 missing: s9 (90 ms) and s16 (160 ms) are 70 ms apart, so s10..s15 take the
        // positions k/7 of the way from at(0) to at(0.2); the fastest step, 0.2° over 70 ms, is
        // under 3 °/s: one fixation of all 25 samples. Mean x = (10·a + Σk=1..6 (a + k/7·(b − a))
        // + 9·b) / 25 = (13·a + 12·b) / 25 with a = at(0), b = at(0.2).
        expectFixations(DetectFixations(withGap(10, 15, false), kIvt),
            { { 0.0, 0.24, (13 * at(0) + 12 * at(0.2)) / 25 } }, FixationSource::IVT);
    }

    TEST(IvtGaps, ALongGapSplitsTheFixation)
    {
        // s10..s16 missing: s9 (90 ms) and s17 (170 ms) are 80 ms apart, over 75 ms: not filled.
        // s9 and s17 have a gap in their window and no velocity; the fixations are s0..s8 (0–80 ms)
        // and s18..s24 (180–240 ms, exactly 60 ms), 100 ms apart: not merged. Samples under the
        // confidence threshold are gaps as invalid ones are.
        for (const bool byConfidence : { false, true }) {
            SCOPED_TRACE(byConfidence ? "low confidence" : "invalid");
            expectFixations(DetectFixations(withGap(10, 16, byConfidence), kIvt),
                { { 0.0, 0.08, at(0) }, { 0.18, 0.24, at(0.2) } }, FixationSource::IVT);
        }
    }

    TEST(IvtGaps, SamplesMissingFromTheFileAreAGapToo)
    {
        // s0..s9 at 0–90 ms, then nothing until s10..s19 at 190–280 ms, all at 0°: the 100 ms
        // without samples is not bridged, and the two fixations are 100 ms apart: not merged.
        auto samples = along(repeat(0, 20));
        for (std::size_t k = 10; k < samples.size(); ++k)
            samples[k].time += 0.09;
        expectFixations(DetectFixations(samples, kIvt), { { 0.0, 0.09, at(0) }, { 0.19, 0.28, at(0) } },
            FixationSource::IVT);
    }

    // I-DT with the defaults: a window lasts at least 80 ms (9 samples), dispersion at most 1.5°.
    TEST(Idt, TheWindowGrowsWhileTheDispersionStaysUnderTheThreshold)
    {
        // s0..s8 alternate 0° and 0.5° (D = 0.5); s9..s12 drift to 0.8, 1.0, 1.2, 1.4° (D up to 1.4)
        // and join; s13 at 1.6° would make D = 1.6: the first fixation is s0..s12 (0–120 ms). From
        // s13 the window s13..s21 spans 1.6° to 10° (D = 8.4): none; from s14, s14..s30 all at 10°.
        const auto degrees
            = join({ { 0, 0.5, 0, 0.5, 0, 0.5, 0, 0.5, 0, 0.8, 1.0, 1.2, 1.4, 1.6 }, repeat(10, 17) });
        const double firstX = (5 * at(0) + 4 * at(0.5) + at(0.8) + at(1.0) + at(1.2) + at(1.4)) / 13;
        expectFixations(DetectFixations(along(degrees), kIdt),
            { { 0.0, 0.12, firstX }, { 0.14, 0.30, at(10) } }, FixationSource::IDT);
    }

    TEST(Idt, TheDispersionAddsBothAxes)
    {
        // 20 samples jumping between (0°, 0°) and (r, r): D = 2r. 0.7° each way is 1.4°, a fixation
        // of all of them; 0.8° each way is 1.6°, none, although each axis alone is under 1.5°.
        for (const auto& [r, found] : { std::pair { 0.7, true }, std::pair { 0.8, false } }) {
            SCOPED_TRACE(r);
            auto samples = along(repeat(0, 20));
            for (std::size_t k = 1; k < samples.size(); k += 2) {
                samples[k].x = at(r);
                samples[k].y = at(r);
            }
            const auto fixations = DetectFixations(samples, kIdt);
            if (found)
                expectFixations(fixations, { { 0.0, 0.19, (at(0) + at(r)) / 2, (at(0) + at(r)) / 2 } },
                    FixationSource::IDT);
            else
                EXPECT_TRUE(fixations.empty());
        }
    }

    TEST(Idt, GapsEndWindowsAndAnUpperLimitSplitsLongFixations)
    {
        struct Row {
            const char* name;
            int gapAt; // -1: none
            double maxDuration;
            std::vector<Expected> expected;
        };
        // 31 samples at 0° (0–300 ms).
        const Row rows[] = {
            { "no limit", -1, 0.0, { { 0.0, 0.30, at(0) } } },
            // 100 ms at most: s0..s10, s11..s21, s22..s30 (80 ms, the minimum).
            { "100 ms limit", -1, 0.1,
                { { 0.0, 0.10, at(0) }, { 0.11, 0.21, at(0) }, { 0.22, 0.30, at(0) } } },
            // a gap at s12 ends the first window there; the next starts after it.
            { "gap after the minimum", 12, 0.0, { { 0.0, 0.11, at(0) }, { 0.13, 0.30, at(0) } } },
            // a gap at s5 comes before the first window lasts 80 ms: it starts after the gap.
            { "gap within the first window", 5, 0.0, { { 0.06, 0.30, at(0) } } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            auto samples = along(repeat(0, 31));
            if (row.gapAt >= 0)
                samples[row.gapAt].valid = false;
            FixationDetectionSettings s = kIdt;
            s.idtMaxDurationSeconds = row.maxDuration;
            expectFixations(DetectFixations(samples, s), row.expected, FixationSource::IDT);
        }
        // 8 samples last 70 ms: too short for any window.
        EXPECT_TRUE(DetectFixations(along(repeat(0, 8)), kIdt).empty());
    }

    TEST(Detection, AnglesComeFromTheFieldOfView)
    {
        // Samples jumping from the picture's left edge to its right edge are the field of view apart:
        // under a 1.5° dispersion threshold for a 1.4° wide camera, over it for a 1.6° one.
        std::vector<GazeSample> samples;
        for (int k = 0; k < 20; ++k)
            samples.push_back(GazeSample { k * kPeriod, k % 2 == 0 ? 0.0 : 1.0, 0.5, {}, true });
        FixationDetectionSettings s = kIdt;
        s.fieldOfViewXDeg = 1.4;
        EXPECT_EQ(DetectFixations(samples, s).size(), 1u);
        s.fieldOfViewXDeg = 1.6;
        EXPECT_TRUE(DetectFixations(samples, s).empty());
    }

    TEST(Detection, SettingsOutOfRangeAreNamedAndDetectNothing)
    {
        const auto samples = along(repeat(0, 31));
        FixationDetectionSettings s = kIvt;
        EXPECT_EQ(CheckDetectionSettings(s), "");
        s.fieldOfViewXDeg = 180;
        EXPECT_NE(CheckDetectionSettings(s).find("field of view"), std::string::npos);
        EXPECT_TRUE(DetectFixations(samples, s).empty());
        s = kIdt;
        s.idtMaxDurationSeconds = 0.05; // under the 80 ms minimum
        EXPECT_NE(CheckDetectionSettings(s).find("maximum"), std::string::npos);
        EXPECT_TRUE(DetectFixations(samples, s).empty());
    }

    TEST(Detection, TheFieldOfViewDefaultsFollowTheTracker)
    {
        struct Row {
            const char* kind;
            double x, y;
        };
        const Row rows[] = { { "Pupil Player export", 99, 53 }, { "Pupil Cloud Timeseries (Neon)", 103, 77 },
            { "Pupil Cloud Timeseries (Invisible)", 82, 82 }, { "Tobii Pro Glasses 2 recording", 82, 52 },
            { "Tobii Pro Glasses 3 recording", 95, 63 }, { "Tobii Pro Lab data export", 95, 63 },
            { "plain gaze table", 90, 60 },
            // The kinds the Pupil Cloud reader gives, by what the export's info.json names.
            { "Pupil Cloud Timeseries export of a Neon recording", 103, 77 },
            { "Pupil Cloud Timeseries export of a Pupil Invisible recording", 82, 82 },
            { "Pupil Cloud Timeseries export", 103, 77 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.kind);
            const FixationDetectionSettings s = DefaultDetectionSettings(row.kind);
            EXPECT_EQ(s.fieldOfViewXDeg, row.x);
            EXPECT_EQ(s.fieldOfViewYDeg, row.y);
        }
    }

} // namespace
} // namespace rira
