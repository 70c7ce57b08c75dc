// The sound device, through Qt Multimedia's QAudioSink (push mode).
#pragma once

#include "soundoutput.h"

#include <memory>

class QAudioSink;
class QIODevice;

namespace rira {

class QtSoundOutput final : public SoundOutput {
public:
    QtSoundOutput();
    ~QtSoundOutput() override;

    QString start(int sampleRate, int channels) override;
    std::int64_t room() const override;
    std::int64_t write(const std::int16_t* samples, std::int64_t frames) override;
    double playedSeconds() const override;
    void stop() override;
    void setVolume(double volume) override;

private:
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_device = nullptr; // owned by m_sink
    int m_bytesPerFrame = 4;
    double m_volume = 1.0;
    mutable double m_played = 0; // seconds heard, as last reported
};

} // namespace rira
