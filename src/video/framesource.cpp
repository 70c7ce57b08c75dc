#include "framesource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace rira {

namespace {

    QString avError(int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        return QString::fromUtf8(text);
    }

    // Recognises a packet again after a seek: its size and its first and last bytes.
    std::uint64_t packetSignature(const AVPacket* pkt);
    std::uint64_t signatureOf(const std::uint8_t* data, int size)
    {
        AVPacket view {};
        view.data = const_cast<std::uint8_t*>(data);
        view.size = size;
        return packetSignature(&view);
    }

    std::uint64_t packetSignature(const AVPacket* pkt)
    {
        std::uint64_t h = 1469598103934665603ull;
        auto mix = [&h](std::uint8_t b) {
            h ^= b;
            h *= 1099511628211ull;
        };
        const auto size = static_cast<std::uint32_t>(pkt->size);
        for (int i = 0; i < 4; ++i)
            mix(static_cast<std::uint8_t>(size >> (8 * i)));
        const int head = std::min(pkt->size, 64);
        for (int i = 0; i < head; ++i)
            mix(pkt->data[i]);
        for (int i = std::max(head, pkt->size - 64); i < pkt->size; ++i)
            mix(pkt->data[i]);
        return h;
    }

    // MPEG-1/2 picture coding type of the first picture header in the packet: 1 I, 2 P, 3 B; 0 none.
    int mpegPictureType(const AVPacket* pkt)
    {
        const std::uint8_t* p = pkt->data;
        for (int i = 0; i + 5 < pkt->size; ++i) {
            if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0)
                return (p[i + 5] >> 3) & 7;
        }
        return 0;
    }

    // Whether an H.264 access unit holds a slice that later pictures may refer to.
    bool h264IsReference(const AVPacket* pkt, int nalLengthSize)
    {
        const std::uint8_t* p = pkt->data;
        const int size = pkt->size;
        bool sawSlice = false;
        auto check = [&](std::uint8_t header) {
            const int type = header & 0x1f;
            if (type == 1 || type == 5) {
                sawSlice = true;
                if ((header >> 5) & 3)
                    return true;
            }
            return false;
        };
        if (nalLengthSize > 0) {
            int i = 0;
            while (i + nalLengthSize < size) {
                std::uint32_t len = 0;
                for (int k = 0; k < nalLengthSize; ++k)
                    len = (len << 8) | p[i + k];
                i += nalLengthSize;
                if (len == 0 || i + static_cast<std::int64_t>(len) > size)
                    return true;
                if (check(p[i]))
                    return true;
                i += static_cast<int>(len);
            }
        } else {
            for (int i = 0; i + 3 < size; ++i) {
                if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
                    if (check(p[i + 3]))
                        return true;
                    i += 2;
                }
            }
        }
        return !sawSlice;
    }

    // Frame numbers travel through the decoder as packet timestamps.
    constexpr std::int64_t kNotAFrame = -1;

} // namespace

struct FrameSource::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    SwsContext* sws = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool byteSeek = false;
    bool mpegVideo = false;
    int nalLengthSize = 0;
    std::unordered_multimap<std::uint64_t, std::int32_t> bySignature;
    std::vector<std::int64_t> seekPos; // decode index -> byte position to seek to for it

    // Decoder state between calls.
    bool positioned = false;     // packets are read in order from a known place
    std::int32_t expect = -1;    // decode index of the packet expected next
    std::int32_t hint = 0;       // decode index near which reading resumes after a seek
    std::int32_t lastDelivered = -1;
    bool draining = false;
    std::map<std::int32_t, AVFrame*> pending; // decoded, later than asked for

    ~Impl() { close(); }
    void clearPending()
    {
        for (auto& [n, f] : pending)
            av_frame_free(&f);
        pending.clear();
    }
    void close()
    {
        clearPending();
        sws_freeContext(sws);
        sws = nullptr;
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }
};

FrameSource::FrameSource()
    : d(std::make_unique<Impl>())
{
    // Damaged input is reported through FrameError; the libraries' own log lines would only
    // repeat it on the console.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}

FrameSource::~FrameSource() = default;

bool FrameSource::isOpen() const { return d->dec != nullptr && !m_byFrame.empty(); }
int FrameSource::sourceWidth() const { return d->dec ? d->dec->width : 0; }
int FrameSource::sourceHeight() const { return d->dec ? d->dec->height : 0; }

FrameError FrameSource::open(const QString& path, const IndexProgress& progress)
{
    d->close();
    d = std::make_unique<Impl>();
    m_pictures.clear();
    m_byFrame.clear();
    m_times.clear();
    m_groupStart.clear();

    const QFileInfo info(path);
    if (!info.exists())
        return { FrameErrorKind::CannotOpen, QStringLiteral("the file %1 does not exist").arg(path) };
    if (!info.isFile() || !info.isReadable())
        return { FrameErrorKind::CannotOpen, QStringLiteral("the file %1 cannot be read").arg(path) };
    if (info.size() == 0)
        return { FrameErrorKind::NotSupported, QStringLiteral("the file %1 is empty").arg(path) };

    const QByteArray native = QFile::encodeName(path);
    int rc = avformat_open_input(&d->fmt, native.constData(), nullptr, nullptr);
    if (rc < 0) {
        d->fmt = nullptr;
        return { FrameErrorKind::NotSupported,
            QStringLiteral("%1 is not a video file that can be read (%2)").arg(path, avError(rc)) };
    }
    rc = avformat_find_stream_info(d->fmt, nullptr);
    if (rc < 0)
        return { FrameErrorKind::NotSupported,
            QStringLiteral("%1: the streams of the file cannot be read (%2)").arg(path, avError(rc)) };
    const AVCodec* codec = nullptr;
    d->stream = av_find_best_stream(d->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec)
        return { FrameErrorKind::NotSupported,
            d->stream == AVERROR_DECODER_NOT_FOUND
                ? QStringLiteral("%1: no decoder for its video stream").arg(path)
                : QStringLiteral("%1 holds no video stream").arg(path) };
    AVStream* st = d->fmt->streams[d->stream];
    for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
        if (static_cast<int>(i) != d->stream)
            d->fmt->streams[i]->discard = AVDISCARD_ALL;
    }
    if (st->codecpar->width <= 0 || st->codecpar->height <= 0)
        return { FrameErrorKind::NotSupported,
            QStringLiteral("%1: the video stream has no picture size (damaged or truncated file)").arg(path) };

    d->dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(d->dec, st->codecpar);
    d->dec->thread_count = 2;
    d->dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    rc = avcodec_open2(d->dec, codec, nullptr);
    if (rc < 0) {
        avcodec_free_context(&d->dec);
        return { FrameErrorKind::NotSupported,
            QStringLiteral("%1: its video cannot be decoded (%2)").arg(path, avError(rc)) };
    }
    d->pkt = av_packet_alloc();
    d->frame = av_frame_alloc();
    d->mpegVideo = codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_MPEG2VIDEO;
    if (codec->id == AV_CODEC_ID_H264 && st->codecpar->extradata_size > 4 && st->codecpar->extradata[0] == 1)
        d->nalLengthSize = (st->codecpar->extradata[4] & 3) + 1;
    const char* name = d->fmt->iformat->name;
    const bool timestampsUnreliable = (d->fmt->iformat->flags & AVFMT_TS_DISCONT) || std::strstr(name, "mpeg")
        || !std::strcmp(name, "h264") || !std::strcmp(name, "m4v");
    d->byteSeek = timestampsUnreliable && !(d->fmt->iformat->flags & AVFMT_NO_BYTE_SEEK);

    if (FrameError e = buildIndex(progress)) {
        d->close();
        m_pictures.clear();
        m_byFrame.clear();
        if (e.kind != FrameErrorKind::Cancelled)
            e.message = path + QStringLiteral(": ") + e.message;
        return e;
    }
    if (m_byFrame.empty()) {
        d->close();
        return { FrameErrorKind::NotSupported, QStringLiteral("%1 holds no video pictures").arg(path) };
    }
    const FrameResult first = getFrame(0);
    if (first.error) {
        d->close();
        m_byFrame.clear();
        return { FrameErrorKind::CannotDecode,
            QStringLiteral("%1: the first picture cannot be decoded (damaged or truncated file)").arg(path) };
    }
    return {};
}

FrameError FrameSource::buildIndex(const IndexProgress& progress)
{
    AVFormatContext* fmt = d->fmt;
    AVStream* st = fmt->streams[d->stream];
    const std::int64_t fileSize = fmt->pb ? avio_size(fmt->pb) : -1;
    int lastPercent = -1;
    std::int64_t lastPos = -1;
    std::vector<int> types;
    std::vector<bool> corrupt;
    for (;;) {
        const int rc = av_read_frame(fmt, d->pkt);
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            if (rc == AVERROR(EAGAIN))
                continue;
            // A read error ends the index; what was read stays usable.
            break;
        }
        if (d->pkt->stream_index == d->stream && d->pkt->size > 0) {
            PictureEntry e;
            if (d->pkt->pos >= 0)
                lastPos = d->pkt->pos;
            e.pos = lastPos;
            e.size = d->pkt->size;
            e.pts = d->pkt->pts == AV_NOPTS_VALUE ? INT64_MIN : d->pkt->pts;
            e.dts = d->pkt->dts == AV_NOPTS_VALUE ? INT64_MIN : d->pkt->dts;
            e.key = d->pkt->flags & AV_PKT_FLAG_KEY;
            e.signature = packetSignature(d->pkt);
            bool picture = true;
            int type = 0;
            if (d->mpegVideo) {
                type = mpegPictureType(d->pkt);
                picture = type >= 1 && type <= 4;
                e.reference = type != 3;
            } else if (st->codecpar->codec_id == AV_CODEC_ID_H264) {
                e.reference = h264IsReference(d->pkt, d->nalLengthSize);
            }
            if (d->pkt->flags & AV_PKT_FLAG_DISCARD)
                e.presentation = static_cast<std::int32_t>(kNotAFrame);
            else
                e.presentation = picture ? 0 : static_cast<std::int32_t>(kNotAFrame);
            if (picture || e.key) {
                m_pictures.push_back(e);
                types.push_back(type);
                corrupt.push_back(d->pkt->flags & AV_PKT_FLAG_CORRUPT);
            }
        }
        av_packet_unref(d->pkt);
        if (progress && fileSize > 0 && lastPos >= 0) {
            const int percent = static_cast<int>(std::clamp<std::int64_t>(lastPos * 100 / fileSize, 0, 99));
            if (percent != lastPercent) {
                lastPercent = percent;
                if (!progress(percent))
                    return { FrameErrorKind::Cancelled, QStringLiteral("the open was cancelled") };
            }
        }
    }
    // A file cut short ends in a damaged picture, which is not counted.
    bool cutShort = false;
    while (!m_pictures.empty() && corrupt.back()) {
        m_pictures.pop_back();
        types.pop_back();
        corrupt.pop_back();
        cutShort = true;
    }
    if (m_pictures.empty())
        return { FrameErrorKind::NotSupported,
            cutShort ? QStringLiteral("holds no complete video picture (truncated or damaged file)")
                     : QStringLiteral("holds no video pictures") };
    const auto count = static_cast<std::int32_t>(m_pictures.size());

    // Presentation order.
    std::vector<std::int32_t> order; // decode indices in presentation order
    bool allPts = true;
    for (const auto& e : m_pictures)
        if (e.presentation != kNotAFrame && e.pts == INT64_MIN)
            allPts = false;
    if (d->mpegVideo) {
        // MPEG-1/2 reorders only anchors: an I or P picture is shown when the next anchor
        // arrives, a B picture at once. Container timestamps are missing on most pictures of
        // program streams, so the picture types decide.
        std::int32_t held = -1;
        for (std::int32_t i = 0; i < count; ++i) {
            if (m_pictures[i].presentation == kNotAFrame)
                continue;
            if (types[i] == 3) {
                order.push_back(i);
            } else {
                if (held >= 0)
                    order.push_back(held);
                held = i;
            }
        }
        if (held >= 0)
            order.push_back(held);
    } else if (allPts) {
        for (std::int32_t i = 0; i < count; ++i)
            if (m_pictures[i].presentation != kNotAFrame)
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
            [this](std::int32_t a, std::int32_t b) { return m_pictures[a].pts < m_pictures[b].pts; });
    } else if (d->dec->has_b_frames == 0 && st->codecpar->video_delay == 0) {
        for (std::int32_t i = 0; i < count; ++i)
            if (m_pictures[i].presentation != kNotAFrame)
                order.push_back(i);
    } else {
        return { FrameErrorKind::NotSupported,
            QStringLiteral("its pictures carry too few timestamps to be put in order") };
    }
    if (order.empty() || std::any_of(corrupt.begin(), corrupt.begin() + order[0] + 1, [](bool c) { return c; }))
        return { FrameErrorKind::NotSupported,
            QStringLiteral("its first video picture is incomplete (truncated or damaged file)") };
    m_byFrame = order;
    for (std::int32_t n = 0; n < static_cast<std::int32_t>(order.size()); ++n)
        m_pictures[order[n]].presentation = n;

    // Times: container timestamps when every frame has one in increasing order, else the rate.
    const std::int32_t frames = frameCount();
    m_times.assign(frames, 0.0);
    const AVRational rate = av_guess_frame_rate(fmt, st, nullptr);
    const double period = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;
    bool timesFromPts = allPts && !d->mpegVideo && frames > 0;
    if (timesFromPts) {
        const double tb = av_q2d(st->time_base);
        const std::int64_t first = m_pictures[order[0]].pts;
        for (std::int32_t n = 0; n < frames; ++n) {
            m_times[n] = static_cast<double>(m_pictures[order[n]].pts - first) * tb;
            if (n > 0 && m_times[n] <= m_times[n - 1])
                timesFromPts = false;
        }
    }
    if (!timesFromPts)
        for (std::int32_t n = 0; n < frames; ++n)
            m_times[n] = n * period;

    // Where decoding for each frame starts: the last keyframe before it in decode order, or the
    // one before that when the frame is shown ahead of its keyframe (open groups).
    m_groupStart.assign(frames, 0);
    d->seekPos.assign(count, 0);
    std::vector<std::int32_t> startKey(frames, 0);
    std::int32_t lastKey = -1;
    std::int32_t prevKey = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (m_pictures[i].key) {
            prevKey = lastKey;
            lastKey = i;
        }
        const std::int32_t n = m_pictures[i].presentation;
        if (n < 0)
            continue;
        std::int32_t k = lastKey;
        if (k >= 0 && m_pictures[k].presentation > n)
            k = prevKey;
        startKey[n] = std::max(k, 0);
    }
    for (std::int32_t n = 0; n < frames; ++n)
        m_groupStart[n] = std::max(m_pictures[startKey[n]].presentation, 0);
    m_startKey = std::move(startKey);
    std::int64_t pos = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (m_pictures[i].pos >= 0)
            pos = m_pictures[i].pos;
        d->seekPos[i] = pos;
        d->bySignature.emplace(m_pictures[i].signature, i);
    }
    if (progress && !progress(100))
        return { FrameErrorKind::Cancelled, QStringLiteral("the open was cancelled") };
    return {};
}

double FrameSource::frameTime(std::int32_t n) const
{
    if (m_times.empty())
        return 0;
    return m_times[std::clamp<std::int32_t>(n, 0, frameCount() - 1)];
}

std::int32_t FrameSource::frameAtTime(double seconds) const
{
    if (m_times.empty())
        return 0;
    const auto it = std::upper_bound(m_times.begin(), m_times.end(), seconds + 1e-9);
    return std::max<std::int32_t>(0, static_cast<std::int32_t>(it - m_times.begin()) - 1);
}

std::int32_t FrameSource::groupStart(std::int32_t n) const
{
    if (m_groupStart.empty())
        return 0;
    return m_groupStart[std::clamp<std::int32_t>(n, 0, frameCount() - 1)];
}

void FrameSource::setOutputSize(int width, int height)
{
    m_outWidth = std::max(width, 0);
    m_outHeight = std::max(height, 0);
}

void FrameSource::resetDecoder()
{
    avcodec_flush_buffers(d->dec);
    d->clearPending();
    d->draining = false;
    d->positioned = false;
    d->expect = -1;
    d->lastDelivered = -1;
}

FrameError FrameSource::seekFor(std::int32_t decodeIndex)
{
    resetDecoder();
    d->hint = decodeIndex;
    int rc;
    if (d->byteSeek) {
        rc = av_seek_frame(d->fmt, -1, d->seekPos[decodeIndex], AVSEEK_FLAG_BYTE);
    } else {
        const PictureEntry& e = m_pictures[decodeIndex];
        const std::int64_t ts = e.dts != INT64_MIN ? e.dts : e.pts;
        rc = ts == INT64_MIN ? -1 : av_seek_frame(d->fmt, d->stream, ts, AVSEEK_FLAG_BACKWARD);
    }
    if (rc < 0 || decodeIndex == 0) {
        // From the very start of the file as a last resort.
        rc = avformat_seek_file(d->fmt, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0);
        if (rc < 0)
            rc = av_seek_frame(d->fmt, -1, 0, AVSEEK_FLAG_BYTE);
        if (rc < 0)
            return { FrameErrorKind::CannotDecode, QStringLiteral("the video cannot be positioned (%1)").arg(avError(rc)) };
    }
    d->positioned = true;
    d->expect = -1;
    return {};
}

std::shared_ptr<const Frame> FrameSource::convert(const void* avframe, std::int32_t number)
{
    const auto* f = static_cast<const AVFrame*>(avframe);
    const int w = m_outWidth > 0 ? m_outWidth : f->width;
    const int h = m_outHeight > 0 ? m_outHeight : f->height;
    const int flags = (w == f->width && h == f->height) ? SWS_POINT : SWS_BILINEAR;
    d->sws = sws_getCachedContext(d->sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
        AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    if (!d->sws)
        return nullptr;
    auto out = std::make_shared<Frame>();
    out->number = number;
    out->width = w;
    out->height = h;
    out->pitch = w * 4;
    out->data.resize(static_cast<std::size_t>(out->pitch) * h);
    std::uint8_t* dst[4] = { out->data.data(), nullptr, nullptr, nullptr };
    int dstStride[4] = { out->pitch, 0, 0, 0 };
    sws_scale(d->sws, f->data, f->linesize, 0, f->height, dst, dstStride);
    return out;
}

FrameResult FrameSource::getFrame(std::int32_t n)
{
    FrameResult result;
    result.error = decodeRange(n, n, [&result](std::shared_ptr<const Frame> f) { result.frame = std::move(f); });
    if (!result.error && !result.frame)
        result.error = { FrameErrorKind::CannotDecode, QStringLiteral("frame %1 could not be decoded").arg(n) };
    return result;
}

bool FrameSource::continuesTo(std::int32_t n) const
{
    // Carry on from where decoding stands when the frame is still to come and no keyframe lies
    // between here and it (or it is close); otherwise decoding starts again from a keyframe.
    if (!d->dec || n < 0 || n >= frameCount())
        return false;
    return d->positioned && !d->draining && n > d->lastDelivered && d->expect >= 0
        && (m_startKey[n] <= d->expect || n - d->lastDelivered <= 32);
}

FrameError FrameSource::decodeRange(std::int32_t first, std::int32_t last,
    const std::function<void(std::shared_ptr<const Frame>)>& sink)
{
    if (!d->dec || m_byFrame.empty())
        return { FrameErrorKind::CannotOpen, QStringLiteral("no video is open") };
    if (first < 0 || last >= frameCount() || first > last)
        return { FrameErrorKind::CannotDecode,
            QStringLiteral("frames %1 to %2 are outside the video's 0 to %3").arg(first).arg(last).arg(frameCount() - 1) };

    const std::int32_t key = m_startKey[first];
    bool carryOn = continuesTo(first);
    FrameError err;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::int32_t startAt = key;
        if (!carryOn) {
            // Each further attempt starts one keyframe earlier.
            for (int back = 0; back < attempt && startAt > 0; ++back) {
                std::int32_t k = startAt - 1;
                while (k > 0 && !m_pictures[k].key)
                    --k;
                startAt = k;
            }
            if (FrameError e = seekFor(startAt))
                return e;
        } else {
            startAt = -1;
        }
        err = feedUntil(last, first, startAt, sink);
        if (!err)
            return {};
        if (err.kind == FrameErrorKind::NotSupported) // landed past the keyframe: seek earlier
            err.kind = FrameErrorKind::CannotDecode;
        carryOn = false;
    }
    resetDecoder();
    return err;
}

std::int32_t FrameSource::identify(const void* packet)
{
    const auto* pkt = static_cast<const AVPacket*>(packet);
    const std::uint64_t sig = packetSignature(pkt);
    const auto count = static_cast<std::int32_t>(m_pictures.size());
    if (d->expect >= 0 && d->expect < count && m_pictures[d->expect].signature == sig)
        return d->expect;
    // Equal packets can occur more than once (still scenes): take the one nearest to where the
    // reading should be.
    const std::int32_t near = d->expect >= 0 ? d->expect : d->hint;
    std::int32_t best = -1;
    const auto [from, to] = d->bySignature.equal_range(sig);
    for (auto it = from; it != to; ++it) {
        if (best < 0 || std::abs(it->second - near) < std::abs(best - near))
            best = it->second;
    }
    return best;
}

// Reading resumed mid-way through a picture: the parser joins that picture's tail to the next
// picture. The wanted picture is then the end of the packet; the rest is dropped.
std::int32_t FrameSource::identifyTail(void* packet)
{
    auto* pkt = static_cast<AVPacket*>(packet);
    const auto count = static_cast<std::int32_t>(m_pictures.size());
    for (std::int32_t i = std::max(d->hint - 3, 0); i < std::min(d->hint + 4, count); ++i) {
        const PictureEntry& e = m_pictures[i];
        if (e.size >= pkt->size || e.signature != signatureOf(pkt->data + pkt->size - e.size, e.size))
            continue;
        const int skip = pkt->size - e.size;
        pkt->data += skip;
        pkt->size = e.size;
        return i;
    }
    return -1;
}

FrameError FrameSource::feedUntil(std::int32_t target, std::int32_t first, std::int32_t startAt,
    const std::function<void(std::shared_ptr<const Frame>)>& sink)
{
    AVCodecContext* dec = d->dec;
    AVPacket* pkt = d->pkt;
    const std::int32_t targetDecode = m_byFrame[target];
    const std::int32_t alreadySunk = d->lastDelivered >= first ? d->lastDelivered : first - 1;
    std::int32_t sunk = alreadySunk;

    // Returns true once `target` has been delivered.
    auto handle = [&](AVFrame* f) {
        const std::int64_t n = f->pts;
        if (n == AV_NOPTS_VALUE || n < first || n <= sunk) {
            av_frame_unref(f);
            return false;
        }
        if (n > target) {
            AVFrame* keep = av_frame_alloc();
            av_frame_move_ref(keep, f);
            AVFrame*& slot = d->pending[static_cast<std::int32_t>(n)];
            av_frame_free(&slot);
            slot = keep;
            return false;
        }
        auto converted = convert(f, static_cast<std::int32_t>(n));
        av_frame_unref(f);
        sunk = static_cast<std::int32_t>(n);
        d->lastDelivered = sunk;
        if (converted)
            sink(std::move(converted));
        return n == target;
    };

    for (auto it = d->pending.begin(); it != d->pending.end();) {
        AVFrame* f = it->second;
        it = d->pending.erase(it);
        const bool done = handle(f);
        av_frame_free(&f);
        if (done)
            return {};
    }

    bool started = startAt < 0;
    for (;;) {
        for (;;) {
            const int rc = avcodec_receive_frame(dec, d->frame);
            if (rc == 0) {
                if (handle(d->frame))
                    return {};
                continue;
            }
            if (rc == AVERROR_EOF || (rc != AVERROR(EAGAIN) && d->draining)) {
                resetDecoder();
                return { FrameErrorKind::CannotDecode, QStringLiteral("frame %1 could not be decoded").arg(target) };
            }
            break;
        }
        if (d->draining)
            continue; // a draining decoder ends with AVERROR_EOF above
        int rc = av_read_frame(d->fmt, pkt);
        if (rc < 0) {
            avcodec_send_packet(dec, nullptr);
            d->draining = true;
            continue;
        }
        if (pkt->stream_index != d->stream) {
            av_packet_unref(pkt);
            continue;
        }
        std::int32_t idx = identify(pkt);
        if (idx < 0 && !started)
            idx = identifyTail(pkt);
        if (idx < 0) {
            av_packet_unref(pkt);
            continue;
        }
        d->expect = idx + 1;
        if (!started) {
            if (idx > startAt) {
                av_packet_unref(pkt);
                return { FrameErrorKind::NotSupported, QStringLiteral("positioned past the keyframe") };
            }
            if (idx < startAt) {
                av_packet_unref(pkt);
                continue;
            }
            started = true;
        }
        const PictureEntry& e = m_pictures[idx];
        if (!e.reference && e.presentation >= 0 && e.presentation < first) {
            // Nothing later is predicted from it and it is not wanted: skip its decoding.
            av_packet_unref(pkt);
            continue;
        }
        pkt->pts = e.presentation >= 0 ? e.presentation : AV_NOPTS_VALUE;
        pkt->dts = AV_NOPTS_VALUE;
        rc = avcodec_send_packet(dec, pkt);
        av_packet_unref(pkt);
        (void)rc; // a damaged picture is simply not output; the search below ends the wait for it
        if (idx > targetDecode + 64) {
            resetDecoder();
            return { FrameErrorKind::CannotDecode, QStringLiteral("frame %1 could not be decoded").arg(target) };
        }
    }
}

std::int32_t FrameSource::countByDecoding()
{
    if (!d->dec)
        return 0;
    resetDecoder();
    avformat_seek_file(d->fmt, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0);
    std::int32_t count = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(d->dec, d->frame) == 0) {
            ++count;
            av_frame_unref(d->frame);
        }
    };
    while (av_read_frame(d->fmt, d->pkt) >= 0) {
        if (d->pkt->stream_index == d->stream)
            avcodec_send_packet(d->dec, d->pkt);
        av_packet_unref(d->pkt);
        drain();
    }
    avcodec_send_packet(d->dec, nullptr);
    drain();
    resetDecoder();
    return count;
}

} // namespace rira
