// riradurid report on a study of 1,000 CSV logs of 500 lines each: the whole process, from start to
// the table on standard output. The logs share one track of 2,000 records (a study's drives on one
// test track), read once.
#include "medianreporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The study comes to 500,000 lines in 1,000 files. The highest data line a log names is 1,535 (end
// frame 4,604 / 3 + 1), so the logs stay inside the 2,000 track records.
constexpr int kLogs = 1000;
constexpr int kLinesPerLog = 500;
constexpr int kTrackRecords = 2000;

// Both generators write their rows by hand in this column order, 21 fields each, so a column added
// here must be added in logOf and in BigLog too.
const QByteArray kHeader
    = "sign_post,fixation,distance_m,video_frame,video_time_s,data_line,real_line,gps_time,"
      "latitude,longitude,memo,video_file,data_file,logged_at,end_frame,end_video_time_s,"
      "end_data_line,start_distance_m,end_distance_m,duration_s,start_speed_kmh\r\n";
// Both generators take the index modulo 18, the number of entries here; the two must change
// together.
const char* const kPosts[] = { "01 - S7", "02 - E3", "03 - A6", "04 - State", "05 - Grape", "06 - H4",
    "07 - T5", "08 - X8", "09 - Z9", "10 - Dream", "11 - Power", "12 - C1", "14 - Crown", "15 - A7",
    "16 - E4", "17 - T3", "18 - Apple", "19 - H5" };

QByteArray logOf(int n)
{
    QByteArray bytes = kHeader;
    for (int i = 0; i < kLinesPerLog; ++i) {
        const int post = (i / 4 + n) % 18; // four fixations a post, then the next
        // Starts are 9 frames apart and an end lies at most 7 frames after its start, so the
        // fixations of one log never overlap.
        const int frame = 100 + i * 9 + n % 7;
        const int end = frame + 3 + i % 5;
        // Every tenth memo holds a comma and doubled quotes, so the reader also has to handle
        // quoted fields.
        const QByteArray memo = i % 10 == 0 ? "\"looked back, \"\"twice\"\"\"" : "";
        bytes += QByteArray(kPosts[post]) + "," + QByteArray::number(i % 4 + 1) + ",243.61,"
            + QByteArray::number(frame) + "," + QByteArray::number(frame * 0.04, 'f', 2) + ","
            + QByteArray::number(frame / 3 + 1) + "," + QByteArray::number(frame / 3 + 2)
            + ",12:00:03.0,44.79548,92.91924," + memo + ",drive" + QByteArray::number(n)
            + ".avi,track.dat,2026-12-16T14:50:12.123+01:00," + QByteArray::number(end) + ","
            + QByteArray::number(end * 0.04, 'f', 2) + "," + QByteArray::number(end / 3 + 1) + ","
            + QByteArray::number(300.0 - i % 40 * 5.25, 'f', 2) + ","
            + QByteArray::number(290.0 - i % 40 * 5.25, 'f', 2) + ","
            + QByteArray::number((end - frame + 1) * 0.04, 'f', 2) + ",51.3\r\n";
    }
    return bytes;
}

// The files last as long as the object, since QTemporaryDir deletes its folder when destroyed.
struct Study {
    QTemporaryDir dir;
    QStringList logs;
    Study()
    {
        // The track lies beside the logs under the bare name that their data_file column gives.
        // Record 80 reads 12:01:20, 4447.52000, 9255.01000.
        QFile track(dir.filePath(QStringLiteral("track.dat")));
        if (track.open(QIODevice::WriteOnly))
            for (int k = 1; k <= kTrackRecords; ++k)
                track.write(QByteArray::number(k)
                    + ",\"12:" + QByteArray::number(k / 60 % 60).rightJustified(2, '0') + ":"
                    + QByteArray::number(k % 60).rightJustified(2, '0') + "\",3,"
                    + QByteArray::number(4447.5 + k / 4000.0, 'f', 5) + ","
                    + QByteArray::number(9255.0 + k / 8000.0, 'f', 5) + ",0,0,0,0,7,11,12,13.5\r\n");
        for (int n = 0; n < kLogs; ++n) {
            const QString path = dir.filePath(QStringLiteral("log%1.csv").arg(n, 4, 10, QLatin1Char('0')));
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(logOf(n));
            logs << path;
        }
    }
};

void BM_ReportStudy(benchmark::State& state)
{
    // Static, so the files are written once, before the timed loop, and serve all three
    // repetitions.
    static Study study;
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral(RIRA_PROGRAM),
            QStringList { QStringLiteral("report"), QStringLiteral("--out"),
                study.dir.filePath(QStringLiteral("study.csv")) }
                + study.logs);
        // The wait also returns false when the program did not start, so a failed start is
        // reported as an error, not as a very short time.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return;
        }
    }
}
// Real time is measured because the work happens in a child process, whose CPU time is not this
// process's own.
BENCHMARK(BM_ReportStudy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

// One study log of 200 MB (about 900,000 lines of one long drive): the report reads it as a stream and
// keeps its fixations, not its text. The peak memory is the process's largest resident size.
constexpr qint64 kBigLogBytes = qint64 { 200 } << 20;

struct BigLog {
    QTemporaryDir dir;
    // Initialised from dir, which must therefore stay declared above it.
    QString path = dir.filePath(QStringLiteral("big.csv"));
    BigLog()
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(kHeader);
        QByteArray chunk;
        // Counts what is written plus what still waits in the chunk, so the file passes the limit
        // by less than one row.
        for (int i = 0; f.size() + chunk.size() < kBigLogBytes; ++i) {
            const int post = (i / 4) % 18;
            const qint64 frame = 100 + qint64 { i } * 9;
            const qint64 end = frame + 3 + i % 5;
            chunk += QByteArray(kPosts[post]) + "," + QByteArray::number(1 + i % 4) + ","
                + QByteArray::number(300.0 - i % 40 * 5.25, 'f', 2) + "," + QByteArray::number(frame) + ","
                + QByteArray::number(frame * 0.04, 'f', 2) + "," + QByteArray::number(frame / 3 + 1) + ","
                + QByteArray::number(frame / 3 + 2) + ",12:00:03.0,44.79548,92.91924,"
                + (i % 10 == 0 ? "\"looked back, \"\"twice\"\"\"" : "")
                + ",drive.avi,track.dat,2026-12-16T14:50:12.123+01:00," + QByteArray::number(end) + ","
                + QByteArray::number(end * 0.04, 'f', 2) + "," + QByteArray::number(end / 3 + 1) + ","
                + QByteArray::number(300.0 - i % 40 * 5.25, 'f', 2) + ","
                + QByteArray::number(290.0 - i % 40 * 5.25, 'f', 2) + ","
                + QByteArray::number((end - frame + 1) * 0.04, 'f', 2) + ",51.3\r\n";
            // Writing out at about 1 MiB keeps this process's memory small without a write for
            // each row.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
};

// Carries the peak to main, because MedianReporter takes no figure from outside the benchmark
// library.
double g_bigLogPeakMegabytes = 0.0;

void BM_ReportOne200MbLog(benchmark::State& state)
{
    static BigLog log;
    static Study study; // its track
    // QFile::copy does not overwrite, and from the second repetition on the earlier copy is there.
    QFile::remove(log.dir.filePath(QStringLiteral("track.dat")));
    QFile::copy(
        study.dir.filePath(QStringLiteral("track.dat")), log.dir.filePath(QStringLiteral("track.dat")));
    // argv below points into these three arrays, so they must outlive the spawn call.
    const QByteArray program = RIRA_PROGRAM;
    const QByteArray out = QFile::encodeName(log.dir.filePath(QStringLiteral("study.csv")));
    const QByteArray in = QFile::encodeName(log.path);
    for (auto _ : state) {
        // Spawned and waited for directly, so that the resident size is this run's alone.
        char* argv[] = { const_cast<char*>(program.constData()), const_cast<char*>("report"),
            const_cast<char*>("--out"), const_cast<char*>(out.constData()), const_cast<char*>(in.constData()),
            nullptr };
        pid_t pid = 0;
        // Returns an error number rather than setting errno, and takes the program as a path
        // without searching PATH.
        if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        int status = 0;
        struct rusage usage { };
        // WEXITSTATUS means something only after WIFEXITED holds, hence the order; a run ended by
        // a signal counts as failed.
        if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the report failed");
            return;
        }
        // Linux gives ru_maxrss in KiB, so 51,200 becomes 50. The largest of the repetitions is
        // kept, not their median.
        g_bigLogPeakMegabytes
            = std::max(g_bigLogPeakMegabytes, static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
}
BENCHMARK(BM_ReportOne200MbLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return rira::bench::RunWithMedians(argc, argv, [](const rira::bench::MedianReporter& reporter) {
        // The benchmarks are registered in milliseconds, so 2,500 prints as 2.50 s.
        const double ms = reporter.time("BM_ReportStudy");
        std::printf("report_study_1000_logs: %.2f s\n", ms / 1000.0);
        const double big = reporter.time("BM_ReportOne200MbLog");
        std::printf("report_one_200mb_log: %.2f s\n", big / 1000.0);
        std::printf("report_one_200mb_log_peak_memory: %.0f MB\n", g_bigLogPeakMegabytes);
        // A benchmark filtered out on the command line has time 0, which makes the exit status 1.
        return ms > 0.0 && big > 0.0;
    });
}
