// The sound of a video file: its first audio stream, decoded with FFmpeg and converted to 16-bit
// interleaved samples (at most two channels, the stream's own rate) on the video's timeline, where
// 0 is the start of the video stream. Damaged packets are skipped and the gap is filled with
// silence, so the sound never drifts from the pictures and never stops them.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace rira {

class AudioStream {
public:
    // The first audio stream of `path`; nullptr with the reason in `why` when the file has none or
    // it cannot be decoded.
    static std::unique_ptr<AudioStream> open(const QString& path, QString* why);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }

    // The next samples read are those at `seconds` on the video's timeline (silence before the
    // sound starts). False when the file cannot be positioned.
    bool seek(double seconds);
    // Appends up to `frames` sample frames to `out`; fewer at the end of the sound, or when a long
    // damaged stretch gave none (the next call goes on after it).
    void read(std::int64_t frames, std::vector<std::int16_t>& out);
    bool atEnd() const { return m_ended && m_buffer.empty(); }

private:
    struct Impl;
    AudioStream();
    // Decodes the next piece of sound into m_buffer; false at the end.
    bool decodeMore();
    // Puts one decoded frame in place on the timeline: silence before it when sound is missing,
    // its start cut when it overlaps what came before (or the place a seek asked for).
    void place(std::int64_t start, const std::int16_t* samples, std::int64_t frames);

    std::unique_ptr<Impl> d;
    int m_rate = 0;
    int m_channels = 0;
    double m_videoStart = 0;       // seconds on the file's timeline where the video begins
    // Sample frame index on the video's timeline (0 at its start) just after the last one decoded.
    std::int64_t m_end = 0;
    std::vector<std::int16_t> m_buffer; // decoded, not yet read
    std::size_t m_bufferFront = 0;      // samples of m_buffer already read
    std::vector<std::int16_t> m_converted;
    bool m_ended = false;
};

} // namespace rira
