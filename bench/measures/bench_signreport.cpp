// The Sign Report after one more Log Data on a log of 5,000 lines: the logged lines turned into
// fixations (the lines carry the distances and speeds Log Data worked out on a track of 2,000
// records), the measures, the table and the chart's model, as the viewer does on every change of
// the log; then the window painted once.
#include "medianreporter.h"

#include "geo/signposts.h"
#include "log/logentry.h"
#include "measures/glances.h"
#include "measures/logfixations.h"
#include "measures/signreportwindow.h"
#include "seams/dialogs.h"
#include "track/tracktable.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>

namespace {

constexpr int kLines = 5000;
constexpr int kRecords = 2000;

class NoDialogs final : public rira::Dialogs {
public:
    QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileIn(QWidget*, const QString&, const QString&, QString*, const QString&) override
    {
        return {};
    }
    void message(QWidget*, const QString&, const QString&, Icon) override { }
    int ask(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
};

rira::TrackTable track()
{
    rira::TrackTable table;
    for (int k = 1; k <= kRecords; ++k) {
        rira::TrackRecord r;
        r.dblLatitude = 4447.5 + k / 4000.0;
        r.dblLongitude = 9255.0 + k / 8000.0;
        table.append(r, (12 * 3600 + k) * 1000, {});
    }
    return table;
}

// The lines as Log Data makes them: with the distance to the post and the speed worked out then.
std::vector<rira::LogEntry> entries(int count, const rira::TrackTable& track, const rira::SignPostTable& posts)
{
    const auto& texts = rira::SignPostTable::listTexts();
    std::vector<rira::LogEntry> lines;
    for (int i = 0; i < count; ++i) {
        rira::LogEntry e;
        e.signPost = QString::fromLatin1(texts[static_cast<std::size_t>(i / 4 % 18)].data());
        e.fixation = QString::number(i % 4 + 1);
        e.videoFrame = QString::number(100 + i * 9);
        e.videoTimeSeconds = (100 + i * 9) * 0.04;
        const int record = (100 + i * 9) / 3 % kRecords + 1;
        e.dataLine = QString::number(record);
        e.startDistanceMetres = rira::DistanceToPost(track, record, posts, rira::SignPostNumber(e.signPost));
        e.startSpeedKmh = rira::SpeedAtRecord(track, record);
        e.framePeriodSeconds = 0.04;
        lines.push_back(e);
    }
    return lines;
}

void BM_SignReportUpdate(benchmark::State& state)
{
    NoDialogs dialogs;
    rira::SignReportWindow window(dialogs);
    window.show();
    const rira::TrackTable table = track();
    rira::SignPostTable posts;
    posts.fill();
    rira::LogFixationsSource source;
    source.track = &table;
    source.posts = &posts;
    source.framePeriodSeconds = 0.04;
    source.passedPosts = rira::PassedPosts(table, posts);
    const std::vector<rira::LogEntry> before = entries(kLines, table, posts);
    const std::vector<rira::LogEntry> after = entries(kLines + 1, table, posts);
    window.setLog(rira::FixationLogOfEntries(before, source));
    QApplication::processEvents();
    bool longer = true;
    for (auto _ : state) {
        window.setLog(rira::FixationLogOfEntries(longer ? after : before, source));
        window.repaint(); // the table and the chart drawn at once, not at the next event
        longer = !longer;
    }
}
BENCHMARK(BM_SignReportUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return rira::bench::RunWithMedians(argc, argv, [](const rira::bench::MedianReporter& reporter) {
        const double ms = reporter.time("BM_SignReportUpdate");
        std::printf("sign_report_update_5000_lines: %.2f ms\n", ms);
        return ms > 0.0;
    });
}
