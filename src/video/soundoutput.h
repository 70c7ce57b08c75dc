// Where the player's sound goes: the sound device in the program, a recorder in tests. Samples are
// 16-bit signed and interleaved. Every call comes from the user-interface thread.
#pragma once

#include <QString>

#include <cstdint>

namespace rira {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // Starts a new stream of `channels` at `sampleRate`; "" when it plays, else why it cannot
    // (no sound device, format refused).
    virtual QString start(int sampleRate, int channels) = 0;
    // Sample frames (one sample per channel) the output takes now without waiting.
    virtual std::int64_t room() const = 0;
    // Queues `frames` sample frames; returns how many it took.
    virtual std::int64_t write(const std::int16_t* samples, std::int64_t frames) = 0;
    // Seconds of the stream the output has played since start: the clock the pictures follow.
    virtual double playedSeconds() const = 0;
    // Ends the stream at once; what was queued is dropped.
    virtual void stop() = 0;
    // 0 (silent) .. 1 (full).
    virtual void setVolume(double volume) = 0;
};

} // namespace rira
