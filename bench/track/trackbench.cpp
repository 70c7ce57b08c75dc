// How fast a long track file loads: 1,000,000 records written once to a temporary file, then read
// whole again and again.
#include "track/trackreader.h"

#include "medianreporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int recordCount = 1'000'000;

// A drive as a GPS logger writes it: a fix every 0.1 s drifting across the track, CRLF lines.
std::string writeTrackFile(const std::filesystem::path& path)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(recordCount) * 96);
    char line[200];
    for (int i = 1; i <= recordCount; ++i) {
        const int tenths = i % 864000;
        const int n = std::snprintf(line, sizeof line,
            "%d,\"%02d%02d%02d.%d0\",%d,%.5f,%.5f,%.2f,%.1f,%.3f,%.1f,%d,%d,%d,%.2f\r\n", i, tenths / 36000,
            tenths / 600 % 60, tenths / 10 % 60, tenths % 10, i % 12, 4447.0 + (i % 100000) * 1e-5,
            9215.0 + (i % 77777) * 1.3e-5, 87.5 + i % 40, 2.5 + i % 7, 180.0 + (i % 3600) / 10.0, 1.2, i % 16,
            i, i * 3 % 100000, 12.25 + i % 9);
        text.append(line, static_cast<std::size_t>(n));
    }
    std::ofstream(path, std::ios::binary) << text;
    return text;
}

struct TrackFile {
    std::filesystem::path path;
    std::int64_t bytes = 0;
    TrackFile()
    {
        path
            = std::filesystem::temp_directory_path() / ("bench_track_" + std::to_string(::getpid()) + ".DAT");
        bytes = static_cast<std::int64_t>(writeTrackFile(path).size());
    }
    ~TrackFile()
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

TrackFile* g_file = nullptr;

void BM_LoadTrack(benchmark::State& state)
{
    for (auto _ : state) {
        const auto result = rira::ReadTrackFile(g_file->path.string());
        if (!result.table || result.table->count() != recordCount) {
            state.SkipWithError(result.error ? result.error->message().c_str() : "records missing");
            break;
        }
        benchmark::DoNotOptimize(result.table->dblLatitude.data());
    }
    state.SetBytesProcessed(state.iterations() * g_file->bytes);
}
// The machine is shared, so one pass says little: five timed passes of at least a second each, and the
// median of their rates is the figure.
BENCHMARK(BM_LoadTrack)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TrackFile file;
    g_file = &file;
    rira::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("track_load_1M_records: %.1f MB/s\n", reporter.counter("BM_LoadTrack", "bytes_per_second") / 1e6);
    return 0;
}
