#include "windowplay.h"

#include "fakes.h"
#include "gaze/gazedata.h"
#include "seams/settings.h"
#include "shell/gazecontroller.h"
#include "shell/mainwindow.h"
#include "video/ffmpegplayer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

namespace rira::bench {

std::optional<double> WindowPlaybackSkippedPercent(const QString& path, double speed, double seconds, bool gaze)
{
    QTemporaryDir data;
    FfmpegPlayer player;
    test::ScriptedDialogs dialogs;
    MemorySettings settings;
    frmMediaViewer window({ player, dialogs, settings, data.path() });
    window.resize(1280, 900);
    window.show();
    if (!window.openVideoFile(path) || !player.isOpen())
        return std::nullopt;
    const std::int32_t frames = player.QueryLength().toInt();
    const std::optional<double> last = player.FrameTime(frames - 1);
    if (frames < 200 || !last)
        return std::nullopt;
    if (gaze) {
        auto* controller = window.findChild<GazeController*>();
        if (!controller)
            return std::nullopt;
        GazeRecording recording;
        recording.kind = "gaze table";
        for (std::int64_t k = 0; k <= static_cast<std::int64_t>(*last * 200); ++k) {
            const double t = static_cast<double>(k) / 200;
            recording.samples.push_back({ t, 0.5 + 0.4 * std::sin(t), 0.5 + 0.3 * std::cos(t / 3), 0.9, true });
        }
        controller->setRecording(std::move(recording));
    }
    constexpr std::int32_t first = 100;
    player.PlayFrames(path, QString::number(first), QString::number(first));
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    player.SetSpeed(speed);
    player.PlayFrames(path, QString::number(first), QString::number(frames - 1));
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const std::int32_t reached = player.GetVideoPosition();
    const std::int64_t skipped = player.skippedFrames();
    player.PauseVideo();
    if (reached <= first)
        return std::nullopt;
    return 100.0 * static_cast<double>(skipped) / static_cast<double>(reached - first);
}

} // namespace rira::bench
