// The media player built on FFmpeg: pictures are decoded on a worker thread and drawn in the
// attached VideoView on the user-interface thread; the reported position is the frame drawn.
#pragma once

#include "framesource.h"
#include "mediaplayer.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class QThread;

namespace rira {

class DecodeWorker;

class FfmpegPlayer : public MediaPlayer {
    Q_OBJECT
public:
    explicit FfmpegPlayer(QObject* parent = nullptr);
    ~FfmpegPlayer() override;

    void ConfigurePlayer() override;
    void CloseVideo() override;
    void SetVideoFile(const QString& path) override;
    QString GetVideoFile() const override;
    OpenResult OpenVideo(const OpenProgress& progress = {}) override;
    void AttachDisplay(VideoView* view) override;
    void FitDisplay() override;
    void UseFrameUnits() override;
    QString QueryLength() override;
    void PlayFrames(const QString& path, const QString& start, const QString& end) override;
    void PauseVideo() override;
    void StepVideo() override;
    std::int32_t GetVideoPosition() override;
    std::optional<double> FrameTime(std::int32_t frame) const override;

    bool isOpen() const { return m_open; }
    bool isPlaying() const { return m_mode == Mode::Playing; }
    // Frames of the ranges played so far that were due but never drawn (decoding fell behind).
    std::int64_t skippedFrames() const { return m_skipped; }
    // The frame the player is going to, when it stands still (may still be decoding).
    std::int32_t targetFrame() const { return m_target; }

private:
    enum class Mode { Still, Playing };
    using Clock = std::chrono::steady_clock;

    void onDecoded(quint64 id, std::shared_ptr<const Frame> frame);
    void onFailed(quint64 id, QString message);
    void onPlayTick();
    void request(std::int32_t n);
    void show(const std::shared_ptr<const Frame>& frame);
    void stopPlaying();
    void closeCurrent();
    std::pair<int, int> outputSize() const;
    bool parseFrame(const QString& text, std::int32_t& value) const;

    QThread* m_thread = nullptr;
    DecodeWorker* m_worker = nullptr;
    std::shared_ptr<std::atomic<quint64>> m_latest; // the one request the worker should still serve
    quint64 m_requestId = 0;
    bool m_inFlight = false;

    QPointer<VideoView> m_view;
    QTimer m_reportTimer;
    QTimer m_playTimer;
    QString m_fileSetting; // SetVideoFile's path
    QString m_lastGoodFile;
    QString m_openPath;
    bool m_open = false;
    bool m_opening = false;
    std::int32_t m_length = 0;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    std::vector<double> m_times; // frame -> seconds

    Mode m_mode = Mode::Still;
    std::int32_t m_shown = -1;
    std::int32_t m_target = 0;
    std::int32_t m_playEnd = 0;
    bool m_clockRunning = false;
    Clock::time_point m_clockStart;
    double m_clockBase = 0; // frame time at m_clockStart
    std::shared_ptr<const Frame> m_ready; // decoded ahead, drawn when due
    std::int64_t m_skipped = 0;
};

} // namespace rira
