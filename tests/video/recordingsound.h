// A sound output for tests: keeps every sample given to it and plays them at real time, so that
// its clock advances as a device's would.
#pragma once

#include "video/soundoutput.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace rira::test {

class RecordingSound final : public SoundOutput {
public:
    struct Stream {
        int rate = 0;
        int channels = 0;
        std::vector<std::int16_t> samples;
    };
    std::vector<Stream> streams; // one per start, in order
    QString refuse;              // start fails with this text when set
    double volume = -1;
    bool playing = false;

    QString start(int sampleRate, int channels) override
    {
        if (!refuse.isEmpty())
            return refuse;
        streams.push_back({ sampleRate, channels, {} });
        m_clock.start();
        playing = true;
        return {};
    }
    std::int64_t room() const override
    {
        const std::int64_t queued = written() - played();
        return playing ? std::max<std::int64_t>(current().rate / 2 - queued, 0) : 0; // half a second
    }
    std::int64_t write(const std::int16_t* samples, std::int64_t frames) override
    {
        if (!playing)
            return 0;
        streams.back().samples.insert(streams.back().samples.end(), samples, samples + frames * current().channels);
        return frames;
    }
    double playedSeconds() const override { return playing ? double(played()) / current().rate : 0.0; }
    void stop() override { playing = false; }
    void setVolume(double v) override { volume = v; }

private:
    const Stream& current() const { return streams.back(); }
    std::int64_t written() const
    {
        return static_cast<std::int64_t>(current().samples.size()) / current().channels;
    }
    std::int64_t played() const
    {
        return std::min<std::int64_t>(written(), m_clock.nsecsElapsed() * current().rate / 1000000000);
    }
    QElapsedTimer m_clock;
};

} // namespace rira::test
