// A candidates pass scripted through the real window, with the test player: a generated drive
// straight towards sign post 04, a fixation every 6 frames while the car approaches it, so that every
// suggestion is right. The analyst's part is keys only, on the picture; the figure is the keys
// pressed per scored fixation, and how long a scoring key takes to write its line and its end and
// move on (median).
//
// Then, with the real player on the 1080p H.264 bench video (the one bench_video makes and keeps in
// its cache folder, or the file given as the first argument) and its proxy: the time from the Next
// Candidate key to the candidate's start frame drawn (median over candidates spread over the video;
// the next candidate's picture is made ready while the one before is shown), and the same for a
// row of the panel clicked several rows on (nothing made ready: its proxy picture is decoded then).
// Without that file these figures are left out, and the error output says so.
#include "fakes.h"
#include "gaze/gazedata.h"
#include "log/logsession.h"
#include "seams/settings.h"
#include "shell/candidatescontroller.h"
#include "shell/gazecontroller.h"
#include "shell/mainwindow.h"
#include "video/ffmpegplayer.h"
#include "video/proxybuilder.h"
#include "video/videoview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace rira;

namespace {
constexpr double kStartLat = 4448.076075 + 0.05; // 92.6 m north of post 04, on its meridian
constexpr double kLon = 9255.36073;
constexpr int kRecords = 100;
constexpr int kFrames = 300;

QByteArray track()
{
    QByteArray out;
    for (int k = 1; k <= kRecords; ++k)
        out += QByteArray::number(k + 100) + ",\"12:00:" + QByteArray::number(k).rightJustified(4, '0')
            + "\",3," + QByteArray::number(kStartLat - k * 0.0005, 'f', 5) + ","
            + QByteArray::number(kLon, 'f', 5) + ",0,0,0,0,7,11,12,13.5\r\n";
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// N pressed over candidates spread over the 1080p video: from the key to the start frame drawn.
int benchNextShown(const QString& video)
{
    QTemporaryDir data;
    // Kept beside the video between runs: making it takes minutes.
    ProxyOptions options;
    options.folder = QFileInfo(video).absolutePath() + QStringLiteral("/candidates-proxies");
    const ProxyBuild made = findOrMakeProxy(video, options);
    if (!made.ok) {
        std::fprintf(stderr, "no proxy of %s: %s\n", qPrintable(video), qPrintable(made.why));
        return 1;
    }
    FfmpegPlayer player;
    player.setProxyOptions(options);
    test::ScriptedDialogs dialogs;
    MemorySettings settings;
    frmMediaViewer window({ player, dialogs, settings, data.path() });
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    dialogs.openAnswers.push_back(video);
    window.findChild<QPushButton*>(QStringLiteral("cmdVideo"))->click();
    if (!QTest::qWaitFor([&] { return player.proxyReady(); }, 60000)) {
        std::fprintf(stderr, "the player found no proxy: %s\n", qPrintable(player.proxyProblem()));
        return 1;
    }
    // Candidates a few seconds apart, each far into a group of pictures of the source.
    GazeRecording recording;
    recording.kind = "generated";
    std::vector<int> starts;
    for (int frame = 173, id = 1; frame < 3500; frame += 211, ++id) {
        GazeFixation f;
        f.id = id;
        f.start = *player.FrameTime(frame);
        f.end = *player.FrameTime(frame + 6);
        recording.fixations.push_back(f);
        starts.push_back(frame);
    }
    recording.hasExportFixations = true;
    window.findChild<GazeController*>(QStringLiteral("gazeController"))->setRecording(recording);
    window.findChild<QAction*>(QStringLiteral("mnuCandidates"))->trigger();
    auto* filter = window.findChild<QComboBox*>(QStringLiteral("cboCandidateFilter"));
    filter->setCurrentIndex(filter->findText(QStringLiteral("All"))); // no track: no suggestions
    auto* picture = window.findChild<VideoView*>(QStringLiteral("Picture1"));
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window) || !picture) {
        std::fprintf(stderr, "the window did not become active\n");
        return 1;
    }
    picture->setFocus();
    // Without a track no candidate is near a post, so showing the panel went nowhere: N goes to the
    // first of All.
    QTest::keyClick(picture, Qt::Key_N);
    if (!QTest::qWaitFor([&] { return picture->shownFrame() == starts.front(); }, 20000)) {
        std::fprintf(stderr, "the first candidate's frame %d was not shown (%lld is)\n", starts.front(),
            static_cast<long long>(picture->shownFrame()));
        return 1;
    }
    // From an action to `frame` drawn (the picture painted, with its gaze), after the exact picture
    // of the frame before, as when the analyst has looked at it; -1 when it was not shown.
    const auto timeTo = [&](std::int64_t frame, const std::function<void()>& action) -> double {
        const bool exact = QTest::qWaitFor([&] { return !player.showingProxy(); }, 20000);
        Q_UNUSED(exact);
        QElapsedTimer t;
        t.start();
        action();
        while (picture->shownFrame() != frame && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (picture->shownFrame() != frame) {
            std::fprintf(stderr, "frame %lld was not shown\n", static_cast<long long>(frame));
            return -1;
        }
        picture->repaint();
        return static_cast<double>(t.nsecsElapsed()) / 1e6;
    };
    // N: the next candidate, whose picture was made ready while the one before was shown.
    std::vector<double> ms;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        ms.push_back(timeTo(starts[i], [&] { QTest::keyClick(picture, Qt::Key_N); }));
        if (ms.back() < 0)
            return 1;
    }
    // A row of the panel clicked five rows on: nothing made ready, its proxy picture decoded then.
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("tblCandidates"));
    std::vector<double> jumps;
    for (std::size_t k = 1, row = 0; table && k < starts.size(); ++k) {
        row = (row + 5) % starts.size();
        table->scrollToItem(table->item(static_cast<int>(row), 0));
        const QPoint at = table->visualItemRect(table->item(static_cast<int>(row), 0)).center();
        jumps.push_back(
            timeTo(starts[row], [&] { QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at); }));
        if (jumps.back() < 0)
            return 1;
    }
    std::printf("candidate_next_shown_median: %.2f ms\n", median(ms));
    std::printf("candidate_clicked_shown_median: %.2f ms\n", median(jumps));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QTemporaryDir data;
    test::FakePlayer player;
    test::ScriptedDialogs dialogs;
    MemorySettings settings;
    frmMediaViewer window({ player, dialogs, settings, data.path() });
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const auto click
        = [&](const char* name) { window.findChild<QPushButton*>(QString::fromLatin1(name))->click(); };

    dialogs.openAnswers.push_back(write(QStringLiteral("drive.DAT"), track()));
    click("cmdLoadData");
    player.length = kFrames;
    dialogs.openAnswers.push_back(write(QStringLiteral("drive.MPG"), "video"));
    click("cmdVideo");
    player.report(0);
    window.findChild<QLineEdit*>(QStringLiteral("txtDataLine"))->setText(QStringLiteral("1"));
    click("cmdSyncData");

    GazeRecording recording;
    recording.kind = "generated";
    for (int frame = 3, id = 1; frame + 4 < 3 * 95; frame += 6, ++id) {
        GazeFixation f;
        f.id = id;
        f.start = *player.FrameTime(frame);
        f.end = *player.FrameTime(frame + 4);
        recording.fixations.push_back(f);
    }
    recording.hasExportFixations = true;
    window.findChild<GazeController*>(QStringLiteral("gazeController"))->setRecording(recording);
    dialogs.saveAnswers.push_back(
        { dir.filePath(QStringLiteral("log.txt")), QStringLiteral("Plain text (*.txt)") });

    auto* candidates = window.findChild<CandidatesController*>(QStringLiteral("candidatesController"));
    window.findChild<QAction*>(QStringLiteral("mnuCandidates"))->trigger();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return 1;
    QWidget* picture = window.findChild<QWidget*>(QStringLiteral("Picture1"));
    picture->setFocus();

    int keys = 0;
    std::vector<double> ms;
    while (!candidates->pass().done() && keys < 10 * static_cast<int>(recording.fixations.size())) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(picture, Qt::Key_S);
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        ++keys;
    }
    const std::size_t scored = candidates->log().loggedLines().lines().size();
    if (scored == 0 || scored != recording.fixations.size()) {
        std::fprintf(stderr, "scored %zu of %zu fixations\n", scored, recording.fixations.size());
        return 1;
    }
    std::printf(
        "candidates_key_per_fixation: %.2f keys\n", static_cast<double>(keys) / static_cast<double>(scored));
    std::printf("candidate_score_key_median: %.2f ms\n", median(ms));
    std::fflush(stdout);

    const QString video = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                   : QStringLiteral(RIRA_BENCH_CACHE "/h264_1080p_3600.mp4");
    if (!QFileInfo(video).isFile()) {
        std::fprintf(stderr, "%s is missing (bench_video makes it): candidate_next_shown_median left out\n",
            qPrintable(video));
        return 0;
    }
    return benchNextShown(video);
}
