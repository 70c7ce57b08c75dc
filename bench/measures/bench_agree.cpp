// The whole comparison of two analysts' logs of one drive, 5,000 lines each: both CSV logs read,
// their fixations matched and every figure computed, as `riradurid agree` and the comparison window
// do (the process start aside).
#include "../medianreporter.h"
#include "measures/agreement.h"
#include "measures/csvfixations.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int kLines = 5000;

// A scoring of 5,000 fixations over the 18 posts, 25 frames a second, a fixation every 8 frames on
// average; the second analyst starts the same fixations up to 2 frames apart, skips one in 20 and
// adds one in 20.
QByteArray logOf(bool second)
{
    std::mt19937 random(7); // the same drive for both
    std::mt19937 own(second ? 2 : 1);
    QByteArray out = "sign_post,fixation,distance_m,video_frame,video_time_s,data_line,real_line,gps_time,"
                     "latitude,longitude,memo,video_file,data_file,logged_at,end_frame,end_video_time_s,"
                     "end_data_line,start_distance_m,end_distance_m,duration_s,start_speed_kmh\r\n";
    static const char* const posts[] = { "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11",
        "12", "14", "15", "16", "17", "18", "19" };
    int frame = 0;
    int written = 0;
    while (written < kLines) {
        frame += 4 + static_cast<int>(random() % 9);
        const char* post = posts[(frame / 400) % 18];
        const int length = 3 + static_cast<int>(random() % 8);
        const int jitter = second ? static_cast<int>(own() % 5) - 2 : 0;
        if (own() % 20 == 0)
            continue; // skipped by this analyst
        const int start = std::max(0, frame + jitter);
        const int end = start + length;
        const double distance = 400.0 - (frame % 400);
        out += QByteArray(post) + " - Post,1," + QByteArray::number(distance, 'f', 2) + ","
            + QByteArray::number(start) + "," + QByteArray::number(start * 0.04, 'f', 2) + ","
            + QByteArray::number(start / 3 + 1) + ",,,,,,drive.avi,drive.dat,," + QByteArray::number(end)
            + "," + QByteArray::number(end * 0.04, 'f', 2) + ",," + QByteArray::number(distance, 'f', 2) + ","
            + QByteArray::number(distance - length, 'f', 2) + ","
            + QByteArray::number((length + 1) * 0.04, 'f', 2) + ",\r\n";
        ++written;
    }
    return out;
}

struct Logs {
    QTemporaryDir dir;
    QString a = dir.filePath(QStringLiteral("a.csv"));
    QString b = dir.filePath(QStringLiteral("b.csv"));
    Logs()
    {
        for (const auto& [path, second] : { std::pair { a, false }, std::pair { b, true } }) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(logOf(second));
        }
    }
};

void BM_AgreeTwoLogs(benchmark::State& state)
{
    static Logs logs;
    for (auto _ : state) {
        const rira::LoadedLog a = rira::LoadCsvLogWithTrack(logs.a);
        const rira::LoadedLog b = rira::LoadCsvLogWithTrack(logs.b);
        if (!a.log || !b.log) {
            state.SkipWithError((a.error + b.error).toStdString().c_str());
            return;
        }
        const rira::Agreement agreement = rira::CompareScorings(*a.log, *b.log);
        benchmark::DoNotOptimize(agreement.matching.pairs.size());
    }
}
BENCHMARK(BM_AgreeTwoLogs)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return rira::bench::RunWithMedians(argc, argv, [](const rira::bench::MedianReporter& reporter) {
        const double ms = reporter.time("BM_AgreeTwoLogs");
        std::printf("agree_two_logs_5000_lines: %.2f ms\n", ms);
        return ms > 0.0;
    });
}
