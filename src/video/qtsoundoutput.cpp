/*
 * Pushes samples into a QAudioSink and derives a playback clock from it. start builds the sink and
 * keeps the QIODevice it returns; write feeds that device, while room and playedSeconds ask the
 * sink. Callers count in frames and Qt in bytes, with m_bytesPerFrame converting between them.
 * Without a running stream, room, write and playedSeconds return 0.
 */
#include "qtsoundoutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>

namespace rira {

namespace {
    constexpr double kBufferSeconds = 0.2; // the device's own queue: short, so a pause is quick
}

QtSoundOutput::QtSoundOutput() = default;

QtSoundOutput::~QtSoundOutput() { stop(); }

QString QtSoundOutput::start(int sampleRate, int channels)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return QStringLiteral("no sound device");
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return QStringLiteral("the sound device %1 does not take %2 Hz with %3 channels")
            .arg(device.description())
            .arg(sampleRate)
            .arg(channels);
    m_bytesPerFrame = format.bytesPerFrame();
    m_sink = std::make_unique<QAudioSink>(device, format);
    // Set before start(), when Qt takes the size into account. The cast comes before the
    // multiplication so that the buffer holds whole frames: 48000 Hz stereo gives 9600 frames,
    // 38400 bytes.
    m_sink->setBufferSize(static_cast<qsizetype>(kBufferSeconds * sampleRate) * m_bytesPerFrame);
    m_sink->setVolume(m_volume);
    // Without this, the maximum in playedSeconds would hold the new stream's clock at the old
    // one's last value.
    m_played = 0;
    m_device = m_sink->start();
    if (!m_device || m_sink->error() != QAudio::NoError) {
        m_sink.reset();
        m_device = nullptr;
        return QStringLiteral("the sound device %1 cannot be opened").arg(device.description());
    }
    return {};
}

std::int64_t QtSoundOutput::room() const
{
    return m_sink ? m_sink->bytesFree() / m_bytesPerFrame : 0;
}

std::int64_t QtSoundOutput::write(const std::int16_t* samples, std::int64_t frames)
{
    if (!m_device)
        return 0;
    const qint64 written = m_device->write(reinterpret_cast<const char*>(samples), frames * m_bytesPerFrame);
    // The device may take less than offered, and an error (-1) counts as no frames.
    return written > 0 ? written / m_bytesPerFrame : 0;
}

double QtSoundOutput::playedSeconds() const
{
    if (!m_sink)
        return 0.0;
    // processedUSecs counts what was handed to the sound system; what still waits in the
    // device's queue has not been heard yet. The clock never runs backwards.
    const double bytesPerSecond = static_cast<double>(m_bytesPerFrame) * m_sink->format().sampleRate();
    const double waiting = static_cast<double>(std::max<qsizetype>(m_sink->bufferSize() - m_sink->bytesFree(), 0));
    // For example, 1.0 s processed with 19200 bytes waiting at 192000 bytes a second gives 0.9 s
    // heard.
    const double heard = m_sink->processedUSecs() / 1e6 - waiting / bytesPerSecond;
    m_played = std::max(m_played, heard);
    return m_played;
}

void QtSoundOutput::stop()
{
    if (m_sink) {
        // Drops the queued sound at once; destroying the sink then ends the device too, so
        // m_device must be cleared with it.
        m_sink->reset();
        m_sink.reset();
    }
    m_device = nullptr;
}

void QtSoundOutput::setVolume(double volume)
{
    m_volume = volume;
    if (m_sink)
        m_sink->setVolume(volume);
}

} // namespace rira
