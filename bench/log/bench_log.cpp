// Log Data on a log of 5,000 lines: the line typed, the recovery journal written and flushed, the log
// file saved and flushed, all before the click returns. The log is brought in as a recovered one
// (its journal written beforehand), so that setting it up does not take 5,000 clicks.
#include "fakes.h"
#include "log/journal.h"
#include "log/logline.h"
#include "seams/settings.h"
#include "shell/mainwindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLines = 5000;

std::vector<double> g_millis; // every Log Data timed

QString writeTrack(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("drive.DAT"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (int k = 1; k <= 100; ++k)
        file.write(QByteArray::number(k) + ",\"12:00:" + QByteArray::number(k).rightJustified(4, '0') + "\",3,"
            + QByteArray::number(4447.0 + k / 1000.0, 'f', 5) + "," + QByteArray::number(9255.0 + k / 1000.0, 'f', 5)
            + ",0,0,0,0,7,11,12,13.5\r\n");
    return path;
}

void writeJournalOf5000Lines(const QString& dataFolder, const QString& track, const QString& logPath)
{
    rira::Journal journal;
    journal.viewerPid = 1;
    journal.writtenAt = QDateTime::currentDateTime();
    journal.dataFile = QDir::toNativeSeparators(track);
    journal.filePath = logPath;
    for (const QString& line : rira::LogHeaderLines({}, journal.dataFile))
        journal.paragraphs << line.chopped(1);
    for (int i = 0; i < kLines; ++i) {
        const rira::LogLineFields fields { QStringLiteral("04 - State"), QString::number(i % 10 + 1),
            QStringLiteral("0243.61 m"), QString::number(1000 + i), QString::number(i % 100 + 1),
            QStringLiteral("glance at the sign, then back to the road") };
        rira::LogEntry entry;
        entry.signPost = fields.signPost;
        entry.fixation = fields.fixation;
        entry.distanceMetres = 243.61;
        entry.videoFrame = fields.videoFrame;
        entry.dataLine = fields.dataLine;
        entry.memo = fields.memo;
        entry.dataFile = journal.dataFile;
        entry.loggedAt = journal.writtenAt;
        journal.paragraphs << rira::ComposeLogLine(fields).chopped(1);
        journal.lines.push_back({ entry, static_cast<int>(journal.paragraphs.size() - 1) });
    }
    journal.paragraphs << QString();
    // The insertion point at the end, where the lines of a log scored from its start go.
    journal.cursor = static_cast<int>(journal.paragraphs.join(QLatin1Char('\n')).size());
    QDir().mkpath(dataFolder + QStringLiteral("/recovery"));
    QFile file(dataFolder + QStringLiteral("/recovery/log-1-1.journal"));
    if (file.open(QIODevice::WriteOnly))
        file.write(rira::JournalBytes(journal));
}

void BM_LogDurableWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString dataFolder = dir.filePath(QStringLiteral("data"));
    const QString track = writeTrack(dir);
    const QString logPath = dir.filePath(QStringLiteral("log.txt"));
    writeJournalOf5000Lines(dataFolder, track, logPath);

    rira::test::FakePlayer player;
    rira::test::ScriptedDialogs dialogs;
    rira::MemorySettings settings;
    rira::frmMediaViewer window({ player, dialogs, settings, dataFolder });
    window.show();
    dialogs.askAnswers = { 0 }; // Recover
    window.offerRecovery();
    window.loadTrackFile(track); // the same track: the recovered log goes on
    auto* logData = window.findChild<QPushButton*>(QStringLiteral("cmdRecordData"));
    if (!window.state().blnLogOpen || !logData->isEnabled()) {
        state.SkipWithError("the 5,000-line log could not be set up");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        logData->click();
        const double millis = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(millis / 1000.0);
        g_millis.push_back(millis);
    }
}
// Each Log Data makes the log one line longer; 200 of them keep it near 5,000.
BENCHMARK(BM_LogDurableWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("log_durable_write_median: %.2f ms\n", percentile(g_millis, 0.5));
    std::printf("log_durable_write_p95: %.2f ms\n", percentile(g_millis, 0.95));
    return g_millis.empty() ? 1 : 0;
}
