/*
 * Decodes the sound of a media file into 16-bit samples placed on the video's timeline. open()
 * sets up the demuxer, decoder and converter and seeks to 0. After that read() hands out samples
 * from m_buffer and, when it runs dry, calls decodeMore(), which pulls frames through decoder and
 * converter and passes them to place(). There each frame's start is compared with m_end, the
 * position reached so far, and the sound is padded or cut to match. seek() resets this shared
 * state, so reading can go on from a new position even after the end.
 */
#include "audiostream.h"
#include "mediaopen.h"


extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace rira {

namespace {
    // A damaged stream may hold long runs of packets that give no sound; reading gives up on
    // one call after this many and goes on at the next.
    constexpr int kPacketsPerCall = 256;
    // Timestamps closer than this to where the sound stands are taken as continuous.
    constexpr double kJitterSeconds = 0.03;
}

// Owns the FFmpeg objects. Their free functions accept null, so those that open() has not reached
// yet need no special care when it gives up early.
struct AudioStream::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0;
    // Set once the decoder has been told that no more packets follow; seek() clears it.
    bool draining = false;

    ~Impl()
    {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        CloseMediaFile(&fmt);
    }
};

AudioStream::AudioStream()
    : d(std::make_unique<Impl>())
{
}

// Defined here because unique_ptr needs the complete Impl to delete it.
AudioStream::~AudioStream() = default;

std::unique_ptr<AudioStream> AudioStream::open(const QString& path, QString* why)
{
    auto fail = [why](const QString& text) -> std::unique_ptr<AudioStream> {
        if (why)
            *why = text;
        return nullptr;
    };
    std::unique_ptr<AudioStream> s(new AudioStream);
    Impl& d = *s->d;
    const MediaOpenResult opened = OpenMediaFile(&d.fmt, path);
    if (!opened.refusal.isEmpty())
        return fail(opened.refusal);
    if (opened.code < 0)
        return fail(QStringLiteral("the file cannot be read"));
    if (avformat_find_stream_info(d.fmt, nullptr) < 0)
        return fail(QStringLiteral("the streams of the file cannot be read"));
    const AVCodec* codec = nullptr;
    d.stream = av_find_best_stream(d.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d.stream == AVERROR_STREAM_NOT_FOUND)
        return fail(QStringLiteral("the video has no sound"));
    if (d.stream < 0 || !codec)
        return fail(QStringLiteral("its sound cannot be decoded (no decoder)"));
    // Lets the demuxer drop packets of the other streams; decodeMore() still checks the index of
    // those it gets.
    for (unsigned i = 0; i < d.fmt->nb_streams; ++i)
        d.fmt->streams[i]->discard = static_cast<int>(i) == d.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVStream* st = d.fmt->streams[d.stream];
    d.timeBase = av_q2d(st->time_base);
    d.dec = avcodec_alloc_context3(codec);
    if (!d.dec || avcodec_parameters_to_context(d.dec, st->codecpar) < 0 || avcodec_open2(d.dec, codec, nullptr) < 0)
        return fail(QStringLiteral("its sound cannot be decoded"));
    if (d.dec->sample_rate <= 0 || d.dec->ch_layout.nb_channels <= 0)
        return fail(QStringLiteral("its sound has no sample rate or channels (damaged stream)"));
    s->m_rate = d.dec->sample_rate;
    // Mono stays mono, while six channels become two.
    s->m_channels = std::min(d.dec->ch_layout.nb_channels, 2);

    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, s->m_channels);
    // The rate is the same on both sides, so only sample format and channel layout change, and
    // m_rate serves for both timestamps and output positions.
    const int rc = swr_alloc_set_opts2(&d.swr, &outLayout, AV_SAMPLE_FMT_S16, s->m_rate, &d.dec->ch_layout,
        d.dec->sample_fmt, d.dec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || swr_init(d.swr) < 0)
        return fail(QStringLiteral("its sound cannot be converted"));
    d.pkt = av_packet_alloc();
    d.frame = av_frame_alloc();

    // The video's first picture is time 0 of the player; the sound is placed against it.
    const int video = av_find_best_stream(d.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && d.fmt->streams[video]->start_time != AV_NOPTS_VALUE)
        s->m_videoStart = d.fmt->streams[video]->start_time * av_q2d(d.fmt->streams[video]->time_base);
    else if (d.fmt->start_time != AV_NOPTS_VALUE)
        s->m_videoStart = d.fmt->start_time / double(AV_TIME_BASE);
    // Comes last because seek() uses the rate, the video start and the converter set up above.
    if (!s->seek(0))
        return fail(QStringLiteral("its sound cannot be positioned"));
    return s;
}

bool AudioStream::seek(double seconds)
{
    m_buffer.clear();
    m_bufferFront = 0;
    m_ended = false;
    d->draining = false;
    // A drained decoder takes no packets until it is flushed, so without this a seek back from the
    // end would give no sound.
    avcodec_flush_buffers(d->dec);
    swr_close(d->swr);
    swr_init(d->swr); // drops what the converter held
    // Start a little early: decoders need a packet or two before their output is whole.
    const double fileSeconds = m_videoStart + seconds - 0.5;
    // Seeking to 2 s with the video starting at 0 aims at 1.5 s, which is 72000 in a time base of
    // 1/48000.
    const auto ts = static_cast<std::int64_t>(std::floor(fileSeconds / d->timeBase));
    // The second attempt asks for the lowest timestamp. Landing too early only costs decoding
    // time, since place() cuts what lies before m_end.
    if (av_seek_frame(d->fmt, d->stream, ts, AVSEEK_FLAG_BACKWARD) < 0
        && avformat_seek_file(d->fmt, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0) < 0)
        return false;
    // What is decoded before this place is dropped as it comes (see place()).
    m_end = std::max<std::int64_t>(std::llround(seconds * m_rate), 0);
    return true;
}

void AudioStream::read(std::int64_t frames, std::vector<std::int16_t>& out)
{
    int idleCalls = 0; // decoding that gave no sound: bounded, so a damaged file never stalls the caller
    while (frames > 0) {
        const auto available = static_cast<std::int64_t>((m_buffer.size() - m_bufferFront) / m_channels);
        if (available == 0) {
            // The buffer is emptied only when all of it has been read; atEnd() relies on this.
            m_buffer.clear();
            m_bufferFront = 0;
            // Allows four decodeMore() calls in a row without sound, at most 4 x 256 = 1024
            // packets, then returns short.
            if (m_ended || ++idleCalls > 4 || !decodeMore())
                return;
            continue;
        }
        idleCalls = 0;
        const std::int64_t take = std::min(available, frames);
        const auto begin = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_bufferFront);
        out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(take * m_channels));
        m_bufferFront += static_cast<std::size_t>(take * m_channels);
        frames -= take;
    }
}

// At 48000 Hz the jitter is 1440 frames. With m_end at 96000, a start of 100000 first adds 4000
// frames of silence. A start of 94000 with 4096 frames loses its first 2000, and m_end becomes
// 98096. Anything from 94560 to 97440 is simply joined on, so small timestamp errors cause no
// clicks.
void AudioStream::place(std::int64_t start, const std::int16_t* samples, std::int64_t frames)
{
    const auto jitter = static_cast<std::int64_t>(kJitterSeconds * m_rate);
    if (start > m_end + jitter) {
        // Sound is missing here (a damaged or dropped packet): silence keeps the timeline.
        m_buffer.insert(m_buffer.end(), static_cast<std::size_t>((start - m_end) * m_channels), 0);
        m_end = start;
    } else if (start < m_end - jitter) {
        // A frame that lies wholly before m_end is cut to nothing and leaves m_end alone.
        const std::int64_t cut = std::min(m_end - start, frames);
        samples += cut * m_channels;
        frames -= cut;
    }
    m_buffer.insert(m_buffer.end(), samples, samples + frames * m_channels);
    m_end += frames;
}

bool AudioStream::decodeMore()
{
    Impl& s = *d;
    for (int packets = 0; packets < kPacketsPerCall;) {
        const int rc = avcodec_receive_frame(s.dec, s.frame);
        if (rc == 0) {
            const std::int64_t ts = s.frame->best_effort_timestamp;
            // A frame without a timestamp is taken to follow on directly. Otherwise 1.0 s in the
            // file, with the video starting at 0.2 s, becomes frame 38400 at 48000 Hz.
            const std::int64_t start = ts == AV_NOPTS_VALUE
                ? m_end
                : std::llround((ts * s.timeBase - m_videoStart) * m_rate);
            // An upper bound for the output; the count really written is in got.
            const int room = swr_get_out_samples(s.swr, s.frame->nb_samples);
            m_converted.resize(static_cast<std::size_t>(std::max(room, 0) * m_channels));
            auto* out = reinterpret_cast<std::uint8_t*>(m_converted.data());
            const int got = swr_convert(s.swr, &out, room, const_cast<const std::uint8_t**>(s.frame->extended_data),
                s.frame->nb_samples);
            av_frame_unref(s.frame);
            if (got > 0) {
                const std::size_t before = m_buffer.size() - m_bufferFront;
                place(start, m_converted.data(), got);
                // After a seek place() may drop whole frames, so only a grown buffer counts as
                // sound; otherwise decoding goes on.
                if (m_buffer.size() - m_bufferFront > before)
                    return true;
            }
            continue;
        }
        if (rc == AVERROR_EOF) {
            m_ended = true;
            return false;
        }
        // While packets remain, a decoding error just leads on to the next one. When draining
        // there is nothing left to feed, so it ends the sound.
        if (rc != AVERROR(EAGAIN) && s.draining) {
            m_ended = true;
            return false;
        }
        if (s.draining)
            continue;
        // A read error is treated like the end of the file. The null packet makes the decoder
        // release the frames it still holds, which the loop collects until AVERROR_EOF.
        if (av_read_frame(s.fmt, s.pkt) < 0) {
            avcodec_send_packet(s.dec, nullptr);
            s.draining = true;
            continue;
        }
        ++packets;
        if (s.pkt->stream_index == s.stream)
            avcodec_send_packet(s.dec, s.pkt); // a damaged packet is skipped: place() fills the gap
        av_packet_unref(s.pkt);
    }
    return true; // a long run of packets without sound: more at the next call
}

} // namespace rira
