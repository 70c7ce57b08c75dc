// How long the GPS times of a long drive take to check (once, when Follow GPS Time is switched on or a
// track is loaded while it is on), and what following by them costs per position report.
#include "sync/gpsfollow.h"
#include "track/gpstime.h"

#include "medianreporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int recordCount = 1'000'000;

// 10 Hz from 23:00 across midnight, times as "hhmmss.ss" kept in 10 characters.
rira::TrackTable makeTrack()
{
    rira::TrackTable table;
    table.reserve(recordCount);
    char text[32];
    for (int i = 0; i < recordCount; ++i) {
        const int tenths = (23 * 36000 + i) % 864000;
        std::snprintf(text, sizeof text, "%02d%02d%02d.%d0", tenths / 36000, tenths / 600 % 60,
            tenths / 10 % 60, tenths % 10);
        rira::TrackRecord r;
        std::copy(text, text + 9, r.strGPSTime.begin());
        r.strGPSTime[9] = ' ';
        table.append(r);
    }
    return table;
}

const rira::TrackTable& track()
{
    static const rira::TrackTable table = makeTrack();
    return table;
}

void BM_CheckTimes(benchmark::State& state)
{
    for (auto _ : state) {
        const auto result = rira::CheckTrackTimes(track());
        if (!result.times) {
            state.SkipWithError(result.fault->message().c_str());
            break;
        }
        benchmark::DoNotOptimize(result.times->millis(1));
    }
}
BENCHMARK(BM_CheckTimes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

void BM_FollowByGpsTime(benchmark::State& state)
{
    const rira::TrackTimes times = *rira::CheckTrackTimes(track()).times;
    std::int32_t frame = 0;
    for (auto _ : state) {
        frame = (frame + 7919) % 2'997'000; // frames all over a drive of 27 hours
        benchmark::DoNotOptimize(rira::FollowLineByGpsTime(times, 1, 0.0, frame * 1001.0 / 30000.0));
    }
}
BENCHMARK(BM_FollowByGpsTime)->Unit(benchmark::kNanosecond)->MinTime(0.5)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    track();
    rira::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("gps_times_check_1M_records: %.1f ms\n", reporter.time("BM_CheckTimes"));
    std::printf("follow_by_gps_time_per_report: %.0f ns\n", reporter.time("BM_FollowByGpsTime"));
    return 0;
}
