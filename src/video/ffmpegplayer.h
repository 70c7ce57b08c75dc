// The media player built on FFmpeg: pictures are decoded on a worker thread and drawn in the
// attached VideoView on the user-interface thread; the reported position is the frame drawn. While
// it stands still, a background decoder fills the cache with the frames before the one shown. At
// speed 1 the first audio stream plays through the SoundOutput, and the pictures follow its clock.
#pragma once

#include "framesource.h"
#include "mediaplayer.h"
#include "proxybuilder.h"

#include <QPointer>
#include <QTimer>

#include "soundoutput.h"

#include <chrono>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace rira {

class AudioStream;
class BackgroundDecoder;
class DecodeWorker;
class FrameCache;
struct ProxyShown;

class FfmpegPlayer : public MediaPlayer {
    Q_OBJECT
public:
    // Without a sound output the player is silent (as on a machine without a sound device).
    explicit FfmpegPlayer(QObject* parent = nullptr, std::unique_ptr<SoundOutput> sound = {});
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
    QSize VideoSize() const override { return m_open ? QSize(m_sourceWidth, m_sourceHeight) : QSize(); }
    void SetSpeed(double factor) override;
    double Speed() const override { return m_speed; }
    void SetMuted(bool muted) override;
    void SetVolume(double volume) override;

    bool isOpen() const { return m_open; }
    bool isPlaying() const { return m_mode == Mode::Playing; }
    // Frames of the ranges played so far that were due but never drawn (decoding fell behind).
    std::int64_t skippedFrames() const { return m_skipped; }
    // The frame the player is going to, when it stands still (may still be decoding).
    std::int32_t targetFrame() const { return m_target; }
    // Whether sound is playing now.
    bool isSounding() const { return m_soundPlaying; }
    // Requests for a frame that had to decode (the rest came from the frames kept).
    std::uint64_t cacheMisses() const;
    // The background decoder has nothing left to do for the frame stood on.
    bool backgroundIdle() const;

    // Videos opened from now on get a proxy kept in options.folder (none when it is empty): a
    // frame sought while its exact picture is still decoding is shown from the proxy at once,
    // numbered as the source's frame, and replaced by the exact picture when that is decoded.
    void setProxyOptions(ProxyOptions options);
    // The open video's proxy is made and checked.
    bool proxyReady();
    // Why the open video has no proxy, once none can be made ("" while it is made or when it has one).
    QString proxyProblem() const;
    // The frame drawn now comes from the proxy (its exact picture is still decoding).
    bool showingProxy() const { return m_showingProxy; }
    // Decodes `frame`'s proxy picture ahead, kept until the frame is sought (shown from it at
    // once, its exact picture following as after any seek) or another frame is prepared.
    void PrepareFrame(std::int32_t frame) override;
    // The frame whose proxy picture is kept ready; -1 when none is.
    std::int32_t preparedFrame() const
    {
        return m_prepared ? static_cast<std::int32_t>(m_prepared->number) : -1;
    }
    // Frames drawn from the proxy so far.
    std::uint64_t proxyFramesShown() const { return m_proxyShown; }
    // Runs `gate` on the decoding thread before each exact decode (tests hold decoding back).
    void setDecodeGate(std::function<void()> gate);

private:
    enum class Mode { Still, Playing };
    using Clock = std::chrono::steady_clock;

    void onResults();
    void onDecoded(quint64 id, std::shared_ptr<const Frame> frame);
    void onFailed(quint64 id, const QString& message);
    // The time on the video's timeline the pictures are due at: the sound's clock while sound
    // plays, else a steady clock run at the speed chosen.
    double clockNow();
    // Starts the clock at `mediaTime` (and the sound, when it should play).
    void startClock(double mediaTime);
    bool soundWanted() const;
    void startSound(double mediaTime);
    void feedSound();
    void stopSound();
    void noteSound(const QString& text);
    void onPlayTick();
    void request(std::int32_t n);
    // Draws `frame` and reports its number from now on; `fromProxy`: a proxy's picture of it.
    void show(const std::shared_ptr<const Frame>& frame, bool fromProxy = false);
    // Asks the proxy worker for frame n's picture, under the newest request's id.
    void requestFromProxy(std::int32_t n, int width, int height);
    // The kept proxy picture of frame n at the output size; null when none is.
    std::shared_ptr<const Frame> preparedPicture(std::int32_t n) const;
    void onProxyResults();
    // `index`: the video's, shared with the proxy maker so that it does not read the file again.
    void startProxy(std::shared_ptr<const FrameIndex> index);
    void stopProxy();
    void stopPlaying();
    void closeCurrent();
    std::pair<int, int> outputSize() const;
    bool parseFrame(const QString& text, std::int32_t& value) const;

    std::unique_ptr<DecodeWorker> m_worker;
    QSocketNotifier* m_results = nullptr;
    std::shared_ptr<FrameCache> m_cache; // the open video's, decoded on the worker's thread
    std::unique_ptr<BackgroundDecoder> m_background;
    quint64 m_requestId = 0;
    bool m_inFlight = false;

    ProxyOptions m_proxyOptions; // folder empty: no proxies
    std::unique_ptr<ProxyBuilder> m_proxyBuilder; // the open video's
    std::unique_ptr<DecodeWorker> m_proxyWorker; // decodes proxy frames; started with the first proxy
    QSocketNotifier* m_proxyResults = nullptr;
    std::shared_ptr<ProxyShown> m_proxyShownState; // the proxy the worker reads; used on its thread
    bool m_showingProxy = false;
    std::uint64_t m_proxyShown = 0;
    std::int32_t m_preparing = -1; // the frame PrepareFrame asked the proxy worker for
    quint64 m_preparingId = 0; // the request id it was asked under; 0 after the proxy stopped
    std::shared_ptr<const Frame> m_prepared; // its picture, at the output size it was asked at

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
    std::shared_ptr<const Frame> m_picture; // frame m_shown as drawn, for a display attached later
    std::int32_t m_target = 0;
    std::int32_t m_requested = -1; // the frame of the newest decode request
    std::int32_t m_playEnd = 0;
    bool m_clockRunning = false;
    Clock::time_point m_clockStart;
    double m_clockBase = 0; // frame time at m_clockStart
    std::shared_ptr<const Frame> m_ready; // decoded ahead, drawn when due
    std::int64_t m_skipped = 0;
    double m_speed = 1.0;

    std::unique_ptr<SoundOutput> m_sound;
    std::unique_ptr<AudioStream> m_audio; // the open video's sound; null when it has none
    QString m_soundProblem;               // why the open video has no sound to play
    bool m_soundNoted = false;            // a note was given for the open video
    bool m_muted = false;
    double m_volume = 1.0;
    bool m_soundPlaying = false;
    double m_soundBase = 0;               // media time of the sound's first sample
    std::int64_t m_soundWritten = 0;      // sample frames given to the output
    double m_soundLastPlayed = -1;        // for noticing an output that stopped playing
    Clock::time_point m_soundLastAdvance;
    std::vector<std::int16_t> m_soundChunk;
};

} // namespace rira
