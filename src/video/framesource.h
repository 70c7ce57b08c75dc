// Frame-exact access to the pictures of a video file: an index of every picture is built when the
// file opens (one demux pass, no decoding), and frame n is the n-th picture in presentation order.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rira {

// One decoded picture, 32-bit BGRX rows (the byte order of QImage::Format_RGB32 on little-endian).
struct Frame {
    std::int64_t number = -1;
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes per row
    std::vector<std::uint8_t> data;
};

enum class FrameErrorKind { None, CannotOpen, NotSupported, CannotDecode, Cancelled };

struct FrameError {
    FrameErrorKind kind = FrameErrorKind::None;
    QString message;
    explicit operator bool() const { return kind != FrameErrorKind::None; }
};

// A frame, or the reason there is none.
struct FrameResult {
    std::shared_ptr<const Frame> frame;
    FrameError error;
};

// What the index knows of one picture, in decode order.
struct PictureEntry {
    std::int64_t pos = -1; // byte position of the packet that holds it
    std::int32_t size = 0; // bytes of its packet; 0 for an empty frame slot of an AVI file (not coded)
    std::int64_t pts = INT64_MIN; // timestamp from the container, INT64_MIN when it had none
    std::int64_t dts = INT64_MIN;
    std::uint64_t signature = 0; // size and bytes of the packet: recognises it again after a seek
    // A packet that holds two pictures (packed MPEG-4 B pictures) gives each its own entry: the
    // picture's bytes in it. partSize 0 is the whole packet.
    std::int32_t partOffset = 0;
    std::int32_t partSize = 0;
    std::int32_t presentation = -1; // frame number
    bool key = false;
    bool reference = true; // other pictures may be predicted from it
    bool coded = true; // false: a picture that repeats the frame before it
    // The second field of a frame coded as two field pictures in packets of their own: decoded
    // with the entry before it, whose frame it completes; no frame of its own.
    bool secondField = false;
};

// The index of one video file as it was when indexed: handed from the source that indexed it to
// other sources opening the same file (a background decoder, a proxy maker), which then need not
// read the file through again.
struct FrameIndex;

// A decoded picture as the decoder gave it, not yet converted to the output size: converted later
// by the source that decoded it (FrameSource::convertHeld), so that the frame asked for comes first.
struct DecodedPicture;
using HeldSink = std::function<void(std::int32_t frame, std::shared_ptr<const DecodedPicture>)>;

// Progress in percent, told after every packet read (so keep it cheap); returns false to cancel.
using IndexProgress = std::function<bool(int percent)>;

class FrameSource {
public:
    FrameSource();
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // Opens `path` and indexes every picture. Safe to call from any one thread at a time.
    FrameError open(const QString& path, const IndexProgress& progress = {});
    // Opens `path` with `index`, made by another source that opened it; when the file has changed
    // since (or the index is of another file, or null) it is indexed anew, as open() does.
    FrameError openIndexed(const QString& path, const std::shared_ptr<const FrameIndex>& index,
        const IndexProgress& progress = {});
    // A copy of this source's index for openIndexed(); null when not open.
    std::shared_ptr<const FrameIndex> shareIndex() const;
    bool isOpen() const;

    std::int32_t frameCount() const { return static_cast<std::int32_t>(m_byFrame.size()); }
    int sourceWidth() const;
    int sourceHeight() const;
    // Presentation time of frame n in seconds, counted from frame 0.
    double frameTime(std::int32_t n) const;
    // The frame shown at `seconds` after frame 0 (the last frame whose time is not later).
    std::int32_t frameAtTime(double seconds) const;
    // First frame of the group that holds n: decoding for n starts at or before it.
    std::int32_t groupStart(std::int32_t n) const;
    const std::vector<PictureEntry>& pictures() const { return m_pictures; }

    // Pictures are delivered at this size (0 = the source's own size).
    void setOutputSize(int width, int height);
    int outputWidth() const { return m_outWidth; }
    int outputHeight() const { return m_outHeight; }

    // Whether decoding frame n carries on from where decoding stands, without a seek.
    bool continuesTo(std::int32_t n) const;
    // Decodes frame n (seeking only when n is not the next frame coming).
    FrameResult getFrame(std::int32_t n);
    // Decodes first..last and hands each frame to `sink` in increasing order; frames before
    // `first` are decoded only as far as later ones need them. With `hold`, the frames before
    // `last` go to it unconverted instead, and only `last` is converted; with `neededOnly` as
    // well, frames before `last` are decoded only as far as `last` needs them (as for a single
    // frame), and only those decoded are held.
    FrameError decodeRange(std::int32_t first, std::int32_t last,
        const std::function<void(std::shared_ptr<const Frame>)>& sink, const HeldSink& hold = {},
        bool neededOnly = false);
    // A picture held by decodeRange, as frame `frame` at the output size (null when it cannot be
    // converted). On the thread that decodes.
    std::shared_ptr<const Frame> convertHeld(const DecodedPicture& picture, std::int32_t frame);

    // Counts pictures by decoding every one (slow; a check of the index).
    std::int32_t countByDecoding();

    // The decoder's threads, the same for every source on this machine.
    static int decodeThreads();

private:
    struct Impl;
    FrameError buildIndex(const IndexProgress& progress);
    void adoptIndex(const FrameIndex& index);
    FrameError seekFor(std::int32_t decodeIndex);
    FrameError feedUntil(std::int32_t target, std::int32_t first, std::int32_t startAt,
        const std::function<void(std::shared_ptr<const Frame>)>& sink, const HeldSink& hold, bool neededOnly);
    std::int32_t identify(const void* packet);
    std::int32_t identifyTail(void* packet);
    std::shared_ptr<const Frame> convert(const void* avframe, std::int32_t number);
    void resetDecoder();

    std::unique_ptr<Impl> d;
    std::vector<PictureEntry> m_pictures; // decode order
    std::vector<std::int32_t> m_byFrame; // frame number -> decode index
    std::vector<double> m_times; // frame number -> seconds from frame 0
    std::vector<std::int32_t> m_groupStart; // frame number -> first frame of its decodable group
    std::vector<std::int32_t> m_startKey; // frame number -> decode index where decoding starts
    int m_outWidth = 0;
    int m_outHeight = 0;
};

} // namespace rira
