// The video device the window drives: open a video, show it in the display, report its length
// and position in frames, play a range, pause, step. Frames are counted from 0.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace rira {

class VideoView;

// Percent done (0..100) of a long open; returning false cancels the open.
using OpenProgress = std::function<bool(int percent)>;

struct OpenResult {
    bool ok = false;
    bool cancelled = false;
    QString error; // why the file could not be opened, when !ok && !cancelled
};

// The playing speeds offered, slowest first, as factors of the video's own rate.
inline constexpr std::array<double, 6> kPlaybackSpeeds { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0 };

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaPlayer() override = default;

    // Report interval 100 ms; called once before anything else.
    virtual void ConfigurePlayer() = 0;
    // Closes the open video and stops the position reports; nothing when none is open.
    virtual void CloseVideo() = 0;
    // Names the file the next OpenVideo opens.
    virtual void SetVideoFile(const QString& path) = 0;
    // The last path given to SetVideoFile whose open did not fail ("" before the first).
    virtual QString GetVideoFile() const = 0;
    // Opens the file named by SetVideoFile, with its exact frame count. On success the video open
    // before is closed and replaced. On failure or cancel the video open before stays open and
    // shown, and GetVideoFile gives its path again.
    virtual OpenResult OpenVideo(const OpenProgress& progress = {}) = 0;
    // The picture is drawn into `view`.
    virtual void AttachDisplay(VideoView* view) = 0;
    // The picture fills the whole display.
    virtual void FitDisplay() = 0;
    // Positions and lengths are in frames (always so here; kept for the calling order).
    virtual void UseFrameUnits() = 0;
    // The exact number of frames as decimal text; "" when no video is open.
    virtual QString QueryLength() = 0;
    // Plays frames start..end (texts of whole numbers); end equal to the length plays to the last
    // frame; equal ends show that frame and stay. Returns at once. A path that is not the open
    // video's, or a text that is not a frame number, plays nothing.
    virtual void PlayFrames(const QString& path, const QString& start, const QString& end) = 0;
    // Stops on the frame now shown.
    virtual void PauseVideo() = 0;
    // Moves exactly one frame forward from where the video stands, and stays there.
    virtual void StepVideo() = 0;
    // The frame now drawn.
    virtual std::int32_t GetVideoPosition() = 0;
    // Presentation time of `frame` in seconds from frame 0, from the video's own timestamps;
    // nothing when no video is open or the frame is outside it.
    virtual std::optional<double> FrameTime(std::int32_t frame) const = 0;
    // The open video's own picture size in pixels (not the size it is drawn at); empty when no
    // video is open or the player does not know it.
    virtual QSize VideoSize() const { return {}; }
    // A frame likely to be asked for next (the next candidate's, say): made ready ahead where the
    // player can, so that showing it then is immediate. Changes nothing shown or reported.
    virtual void PrepareFrame(std::int32_t frame) { (void)frame; }

    // Playing speed, one of kPlaybackSpeeds (others are ignored). Frames are
    // drawn and reported exactly at every speed; above 1 those whose time passed while decoding are
    // skipped. Takes effect at once, also while playing.
    virtual void SetSpeed(double factor) { (void)factor; }
    virtual double Speed() const { return 1.0; }
    // Sound plays only at speed 1 and when not muted; volume 0 (silent) .. 1 (full).
    virtual void SetMuted(bool muted) { (void)muted; }
    virtual void SetVolume(double volume) { (void)volume; }

signals:
    // Every 100 ms while a video is open, on the user-interface thread.
    void PositionReport();
    // Why the video plays silently (no sound in it, no sound device, sound that cannot be decoded);
    // at most once per video opened.
    void SoundNote(const QString& text);
    // A picture asked for that could not be decoded: which, why, and what stays shown.
    void VideoNote(const QString& text);
};

} // namespace rira
