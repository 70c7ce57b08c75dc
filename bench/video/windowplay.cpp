#include "windowplay.h"

#include "fakes.h"
#include "gaze/framemapping.h"
#include "gaze/gazeatframe.h"
#include "gaze/gazedata.h"
#include "seams/settings.h"
#include "shell/gazecontroller.h"
#include "shell/gazepainter.h"
#include "shell/mainwindow.h"
#include "video/ffmpegplayer.h"
#include "video/framesource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace rira::bench {

namespace {
    // 200 Hz gaze from 0 to `seconds`, wandering over the picture.
    GazeRecording gazeOver(double seconds)
    {
        GazeRecording recording;
        recording.kind = "gaze table";
        for (std::int64_t k = 0; k <= static_cast<std::int64_t>(seconds * 200); ++k) {
            const double t = static_cast<double>(k) / 200;
            recording.samples.push_back(
                { t, 0.5 + 0.4 * std::sin(t), 0.5 + 0.3 * std::cos(t / 3), 0.9, true });
        }
        return recording;
    }
} // namespace

std::optional<double> WindowPlaybackSkippedPercent(
    const QString& path, double speed, double seconds, bool gaze)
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
        controller->setRecording(gazeOver(*last));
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

std::optional<double> GazePaintMicrosecondsPerFrame(const QString& path)
{
    FrameSource source;
    if (source.open(path) || source.frameCount() < 2) // an error opening it
        return std::nullopt;
    const GazeRecording recording = gazeOver(source.frameTime(source.frameCount() - 1));
    GazeMappingSettings settings;
    for (std::int32_t f = 0; f < source.frameCount(); ++f)
        settings.videoFrameTimes.push_back(source.frameTime(f));
    const GazeFrameMapping mapping(recording, settings);
    QImage picture(1280, 720, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t f = 0; f < source.frameCount(); ++f) {
        QPainter painter(&picture);
        PaintGaze(painter, GazeForFrame(recording, {}, mapping, f, {}), picture.size());
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / source.frameCount();
}

} // namespace rira::bench
