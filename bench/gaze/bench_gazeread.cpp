// How fast an hour of 200 Hz gaze (720,000 rows with a Neon recording's Timeseries columns) is read:
// the whole export opened as the viewer and the commands open it, beside pandas.read_csv on the same
// gaze.csv in the same run (the usual way such a file is read for analysis), as a ratio.
#include "gaze/gazeread.h"

#include "medianreporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 720'000; // 3600 s at 200 Hz
constexpr std::int64_t kStart = 1670410000123456789;

struct Export {
    std::filesystem::path folder;
    Export()
    {
        folder = std::filesystem::temp_directory_path() / ("bench_gazeread_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::string world = "section id,recording id,timestamp [ns]\n";
        for (int k = 0; k < 3600 * 30; ++k)
            world += "a1b2c3d4-0000-4000-8000-000000000001,r1," + std::to_string(kStart + k * 33'333'333LL)
                + "\n";
        std::ofstream(folder / "world_timestamps.csv", std::ios::binary) << world;
        std::string gaze = "section id,recording id,timestamp [ns],gaze x [px],gaze y [px],worn,fixation id,"
                           "blink id,azimuth [deg],elevation [deg]\n";
        gaze.reserve(static_cast<std::size_t>(kRows) * 130);
        char line[256];
        for (int i = 0; i < kRows; ++i) {
            const bool blink = i % 1000 < 40;
            const int n = blink
                ? std::snprintf(line, sizeof line, "a1b2c3d4-0000-4000-8000-000000000001,r1,%lld,,,1,,%d,,\n",
                    static_cast<long long>(kStart + i * 5'000'000LL), i / 1000 + 1)
                : std::snprintf(line, sizeof line,
                    "a1b2c3d4-0000-4000-8000-000000000001,r1,%lld,%.3f,%.3f,1,%d,,%.6f,%.6f\n",
                    static_cast<long long>(kStart + i * 5'000'000LL), 800.0 + (i % 977) * 0.731,
                    600.0 - (i % 613) * 0.377, i / 50 + 1, -12.0 + (i % 977) * 0.02, 7.5 - (i % 613) * 0.01);
            gaze.append(line, static_cast<std::size_t>(n));
        }
        std::ofstream(folder / "gaze.csv", std::ios::binary) << gaze;
    }
    ~Export()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Export* g_export = nullptr;

void BM_ReadGaze(benchmark::State& state)
{
    for (auto _ : state) {
        const rira::GazeReadResult r = rira::ReadGazeRecording(g_export->folder.string());
        if (!r.recording || r.recording->samples.size() != static_cast<std::size_t>(kRows)) {
            state.SkipWithError(r.error ? r.error->message().c_str() : "samples missing");
            break;
        }
        benchmark::DoNotOptimize(r.recording->samples.data());
    }
}
BENCHMARK(BM_ReadGaze)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

// pandas.read_csv on gaze.csv: the median of five reads in milliseconds, -1 when pandas is missing.
double pandasMillis(const std::filesystem::path& csv)
{
    // Debian's python3-pandas belongs to the system's Python, which a user's own Python may shadow.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string command = python
        + " -c \"\n"
          "import statistics, sys, time\n"
          "import pandas\n"
          "t = []\n"
          "for _ in range(5):\n"
          "    s = time.perf_counter(); pandas.read_csv(sys.argv[1]); t.append(time.perf_counter() - s)\n"
          "print(statistics.median(t) * 1000)\n"
          "\" '"
        + csv.string() + "' 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return -1;
    double ms = -1;
    if (std::fscanf(p, "%lf", &ms) != 1)
        ms = -1;
    return ::pclose(p) == 0 ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    Export data;
    g_export = &data;
    return rira::bench::RunWithMedians(argc, argv, [&](const rira::bench::MedianReporter& reporter) {
        const double ours = reporter.time("BM_ReadGaze");
        if (ours <= 0)
            return false;
        std::printf("gaze_read_1h_200hz: %.1f ms\n", ours);
        const double pandas = pandasMillis(data.folder / "gaze.csv");
        if (pandas <= 0) {
            std::fprintf(
                stderr, "gaze_read_1h_200hz: pandas.read_csv not measured (python3-pandas missing)\n");
            return true;
        }
        std::printf("gaze_read_1h_200hz_pandas_read_csv: %.1f ms\n", pandas);
        std::printf("gaze_read_1h_200hz_vs_pandas: %.2f x\n", ours / pandas);
        return true;
    });
}
