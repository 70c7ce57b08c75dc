// A candidates pass scripted through the real window, with the test player: a generated drive
// straight towards sign post 04, a fixation every 6 frames while the car approaches it, so that every
// suggestion is right. The analyst's part is keys only, on the picture; the figure is the keys
// pressed per scored fixation, and how long a scoring key takes to write its line and its end and
// move on (median).
#include "fakes.h"
#include "gaze/gazedata.h"
#include "log/logsession.h"
#include "seams/settings.h"
#include "shell/candidatescontroller.h"
#include "shell/gazecontroller.h"
#include "shell/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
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
        out += QByteArray::number(k + 100) + ",\"12:00:" + QByteArray::number(k).rightJustified(4, '0') + "\",3,"
            + QByteArray::number(kStartLat - k * 0.0005, 'f', 5) + "," + QByteArray::number(kLon, 'f', 5)
            + ",0,0,0,0,7,11,12,13.5\r\n";
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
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
    const auto click = [&](const char* name) { window.findChild<QPushButton*>(QString::fromLatin1(name))->click(); };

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
    dialogs.saveAnswers.push_back({ dir.filePath(QStringLiteral("log.txt")), QStringLiteral("Plain text (*.txt)") });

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
    std::sort(ms.begin(), ms.end());
    std::printf("candidates_key_per_fixation: %.2f keys\n", static_cast<double>(keys) / static_cast<double>(scored));
    std::printf("candidate_score_key_median: %.2f ms\n", ms[ms.size() / 2]);
    return 0;
}
