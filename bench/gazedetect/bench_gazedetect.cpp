// Fixation detection on one hour of 200 Hz gaze (720,000 samples), by each detector. The gaze is
// made here as a driver's looks: fixations of 150–600 ms with a little tracker noise, saccades of
// 20–60 ms between them, and a blink (a gap of 100–300 ms) now and then.
#include "gaze/fixationdetection.h"

#include "medianreporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kSamples = 720'000;
constexpr double kPeriod = 1.0 / 200.0;

const std::vector<rira::GazeSample>& hourOfGaze()
{
    // Built once, on the first call, and shared by both detectors, so they are timed on identical
    // samples. The fixed seed makes the same build generate the same gaze on each run.
    static const std::vector<rira::GazeSample> samples = [] {
        std::vector<rira::GazeSample> out;
        out.reserve(kSamples);
        std::mt19937 random(28);
        std::uniform_real_distribution<double> place(0.1, 0.9);
        // Lengths are counted in samples of 5 ms: 30 to 120 samples are 150 to 600 ms.
        std::uniform_int_distribution<int> fixationLength(30, 120); // samples
        std::uniform_int_distribution<int> saccadeLength(4, 12);
        std::uniform_int_distribution<int> blinkLength(20, 60);
        std::normal_distribution<double> noise(0.0, 0.0008);
        double x = 0.5, y = 0.5;
        while (static_cast<int>(out.size()) < kSamples) {
            const int fix = fixationLength(random);
            // Each time comes from the number of samples so far, so the spacing stays even across
            // fixations, blinks and saccades: sample 200 is at 1.0 s.
            for (int k = 0; k < fix; ++k)
                out.push_back({ static_cast<double>(out.size()) * kPeriod, x + noise(random),
                    y + noise(random), 0.95, true });
            // About one fixation in 20 is followed by a blink. Its samples still take up rows, so
            // time runs on through the gap.
            if (random() % 20 == 0) {
                const int blink = blinkLength(random);
                for (int k = 0; k < blink; ++k)
                    out.push_back({ static_cast<double>(out.size()) * kPeriod, 0, 0, 0.0, false });
            }
            const double nx = place(random), ny = place(random);
            const int sac = saccadeLength(random);
            // Counting from 1 makes f end at exactly 1: with sac = 4 it is 0.25, 0.5, 0.75, 1, so
            // the last sample lands on the place where the next fixation starts.
            for (int k = 1; k <= sac; ++k) {
                const double f = static_cast<double>(k) / sac;
                out.push_back({ static_cast<double>(out.size()) * kPeriod, x + f * (nx - x), y + f * (ny - y),
                    0.95, true });
            }
            x = nx;
            y = ny;
        }
        // The length is checked only between rounds, so the last round can run past the hour; the
        // excess is cut here.
        out.resize(kSamples);
        return out;
    }();
    return samples;
}

void detect(benchmark::State& state, rira::FixationDetectionSettings::Method method)
{
    // Fetched before the timed loop, so that generating the gaze is not part of the first
    // measurement.
    const auto& samples = hourOfGaze();
    rira::FixationDetectionSettings settings = rira::DefaultDetectionSettings("Pupil Player export");
    settings.method = method;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto fixations = rira::DetectFixations(samples, settings);
        found = fixations.size();
        benchmark::DoNotOptimize(fixations.data());
    }
    state.counters["fixations"] = static_cast<double>(found);
}

void BM_DetectIvt(benchmark::State& state)
{
    detect(state, rira::FixationDetectionSettings::Method::IVT);
}
void BM_DetectIdt(benchmark::State& state)
{
    detect(state, rira::FixationDetectionSettings::Method::IDT);
}
// main asks the reporter for the times by these function names, so a renamed benchmark must be
// renamed there too.
BENCHMARK(BM_DetectIvt)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_DetectIdt)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    return rira::bench::RunWithMedians(argc, argv, [](const rira::bench::MedianReporter& reporter) {
        const double ivt = reporter.time("BM_DetectIvt");
        const double idt = reporter.time("BM_DetectIdt");
        std::printf("fixations_detect_1h_200hz_ivt: %.2f ms\n", ivt);
        std::printf("fixations_detect_1h_200hz_idt: %.2f ms\n", idt);
        // Both figures are printed before this check, even when one of them is not positive.
        return ivt > 0.0 && idt > 0.0;
    });
}
