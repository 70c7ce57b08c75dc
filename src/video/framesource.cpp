#include "framesource_impl.h"
#include "mediaopen.h"
#include "pictureheaders.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace rira {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

FrameSource::FrameSource()
    : d(std::make_unique<Impl>())
{
    // Damaged input is reported through FrameError; the libraries' own log lines would only
    // repeat it on the console.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}

FrameSource::~FrameSource() = default;

bool FrameSource::isOpen() const
{
    return d->dec != nullptr && !m_byFrame.empty();
}
int FrameSource::sourceWidth() const
{
    return d->dec ? d->dec->width : 0;
}
int FrameSource::sourceHeight() const
{
    return d->dec ? d->dec->height : 0;
}

FrameError FrameSource::open(const QString& path, const IndexProgress& progress)
{
    return openIndexed(path, nullptr, progress);
}

std::shared_ptr<const FrameIndex> FrameSource::shareIndex() const
{
    if (!isOpen() || m_byFrame.empty())
        return nullptr;
    auto index = std::make_shared<FrameIndex>();
    index->path = d->path;
    index->fileSize = d->fileSize;
    index->modifiedMs = d->modifiedMs;
    index->pictures = m_pictures;
    index->byFrame = m_byFrame;
    index->times = m_times;
    index->groupStart = m_groupStart;
    index->startKey = m_startKey;
    index->seekPos = d->seekPos;
    index->sameUntil = d->sameUntil;
    index->shows = d->shows;
    return index;
}

void FrameSource::adoptIndex(const FrameIndex& index)
{
    m_pictures = index.pictures;
    m_byFrame = index.byFrame;
    m_times = index.times;
    m_groupStart = index.groupStart;
    m_startKey = index.startKey;
    d->seekPos = index.seekPos;
    d->sameUntil = index.sameUntil;
    d->shows = index.shows;
    const auto count = static_cast<std::int32_t>(m_pictures.size());
    for (std::int32_t i = 0; i < count; ++i)
        if (m_pictures[i].partOffset == 0 && m_pictures[i].size > 0) // as the index pass lists them
            d->bySignature.emplace(m_pictures[i].signature, i);
}

FrameError FrameSource::openIndexed(
    const QString& path, const std::shared_ptr<const FrameIndex>& index, const IndexProgress& progress)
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

    const MediaOpenResult opened = OpenMediaFile(&d->fmt, path);
    if (!opened.refusal.isEmpty())
        return { FrameErrorKind::NotSupported, QStringLiteral("%1: %2").arg(path, opened.refusal) };
    if (opened.code < 0)
        return { FrameErrorKind::NotSupported,
            QStringLiteral("%1 is not a video file that can be read (%2)").arg(path, avError(opened.code)) };
    int rc = avformat_find_stream_info(d->fmt, nullptr);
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
        return {
            FrameErrorKind::NotSupported,
            QStringLiteral("%1: the video stream has no picture size (damaged or truncated file)").arg(path)
        };

    d->dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(d->dec, st->codecpar);
    d->dec->thread_count = decodeThreads();
    d->dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    rc = avcodec_open2(d->dec, codec, nullptr);
    if (rc < 0) {
        avcodec_free_context(&d->dec);
        return { FrameErrorKind::NotSupported,
            QStringLiteral("%1: its video cannot be decoded (%2)").arg(path, avError(rc)) };
    }
    d->path = path;
    d->pkt = av_packet_alloc();
    d->part = av_packet_alloc();
    d->frame = av_frame_alloc();
    d->mpegVideo = codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_MPEG2VIDEO;
    d->mpeg4 = codec->id == AV_CODEC_ID_MPEG4;
    if (codec->id == AV_CODEC_ID_H264 && st->codecpar->extradata_size > 4 && st->codecpar->extradata[0] == 1)
        d->nalLengthSize = (st->codecpar->extradata[4] & 3) + 1;
    const char* name = d->fmt->iformat->name;
    const bool timestampsUnreliable = (d->fmt->iformat->flags & AVFMT_TS_DISCONT) || std::strstr(name, "mpeg")
        || !std::strcmp(name, "h264") || !std::strcmp(name, "m4v");
    d->byteSeek = timestampsUnreliable && !(d->fmt->iformat->flags & AVFMT_NO_BYTE_SEEK);
    d->fileSize = info.size();
    d->modifiedMs = info.lastModified().toMSecsSinceEpoch();

    const bool sameFile = index && index->path == path && index->fileSize == d->fileSize
        && index->modifiedMs == d->modifiedMs && !index->byFrame.empty();
    if (sameFile)
        adoptIndex(*index);
    else if (FrameError e = buildIndex(progress)) {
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
    // The first picture is decoded as a check, as cheaply as can be: the decoder is drained once
    // its packets are in (handing it over without filling its threads with the pictures after it),
    // and it is not converted.
    d->checkingFirst = true;
    const FrameResult first = getFrame(0);
    d->checkingFirst = false;
    resetDecoder();
    if (first.error) {
        d->close();
        m_byFrame.clear();
        return { FrameErrorKind::CannotDecode,
            QStringLiteral("%1: the first picture cannot be decoded (damaged or truncated file)").arg(path) };
    }
    return {};
}

int FrameSource::decodeThreads()
{
    // As many pictures in flight as processors, and one more so that none waits while a thread
    // hands its picture over (the decoder library's own choice when left to itself); a few at most,
    // each holding its own pictures.
    constexpr int kMostThreads = 8;
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors + 1, 2, kMostThreads);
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
    d->skipped = -1;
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
    // From the very start of the file as a last resort (a stream read by bytes is already there:
    // a raw stream's search by time lands anywhere).
    if (rc < 0 || (decodeIndex == 0 && !d->byteSeek)) {
        rc = avformat_seek_file(d->fmt, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0);
        if (rc < 0)
            rc = av_seek_frame(d->fmt, -1, 0, AVSEEK_FLAG_BYTE);
        if (rc < 0)
            return { FrameErrorKind::CannotDecode,
                QStringLiteral("the video cannot be positioned (%1)").arg(avError(rc)) };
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
    if (sws_scale(d->sws, f->data, f->linesize, 0, f->height, dst, dstStride) <= 0)
        return nullptr; // not converted: the picture is not handed on as if it were
    return out;
}

std::shared_ptr<const Frame> FrameSource::convertHeld(const DecodedPicture& picture, std::int32_t frame)
{
    return convert(picture.frame, frame);
}

FrameResult FrameSource::getFrame(std::int32_t n)
{
    FrameResult result;
    result.error
        = decodeRange(n, n, [&result](std::shared_ptr<const Frame> f) { result.frame = std::move(f); });
    if (!result.error && !result.frame)
        result.error
            = { FrameErrorKind::CannotDecode, QStringLiteral("frame %1 could not be decoded").arg(n) };
    return result;
}

bool FrameSource::continuesTo(std::int32_t n) const
{
    // Carry on from where decoding stands when the frame is still to come and no keyframe lies
    // between here and it (or it is close); otherwise decoding starts again from a keyframe.
    if (!d->dec || n < 0 || n >= frameCount())
        return false;
    if (d->draining) // the file's end was reached: the frames still to come are decoded already
        return d->positioned && n > d->lastDelivered;
    return d->positioned && n > d->lastDelivered && d->expect >= 0
        && (m_startKey[n] <= d->expect || n - d->lastDelivered <= 32);
}

FrameError FrameSource::decodeRange(std::int32_t first, std::int32_t last,
    const std::function<void(std::shared_ptr<const Frame>)>& sink, const HeldSink& hold, bool neededOnly)
{
    if (!d->dec || m_byFrame.empty())
        return { FrameErrorKind::CannotOpen, QStringLiteral("no video is open") };
    if (first < 0 || last >= frameCount() || first > last)
        return { FrameErrorKind::CannotDecode,
            QStringLiteral("frames %1 to %2 are outside the video's 0 to %3")
                .arg(first)
                .arg(last)
                .arg(frameCount() - 1) };

    const std::int32_t key = m_startKey[d->shows[first]];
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
        err = feedUntil(last, first, startAt, sink, hold, hold && neededOnly);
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
    const std::uint64_t sig = packetSignature(pkt->data, pkt->size);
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
        if (e.size >= pkt->size || e.signature != packetSignature(pkt->data + pkt->size - e.size, e.size))
            continue;
        const int skip = pkt->size - e.size;
        pkt->data += skip;
        pkt->size = e.size;
        return i;
    }
    return -1;
}

FrameError FrameSource::feedUntil(std::int32_t target, std::int32_t first, std::int32_t startAt,
    const std::function<void(std::shared_ptr<const Frame>)>& sink, const HeldSink& hold, bool neededOnly)
{
    AVCodecContext* dec = d->dec;
    AVPacket* pkt = d->pkt;
    const std::int32_t targetDecode = m_byFrame[target];
    const std::int32_t wantedFrom = neededOnly ? target : first; // frames before it: decoded only if needed
    const std::int32_t alreadySunk = d->lastDelivered >= first ? d->lastDelivered : first - 1;
    std::int32_t sunk = alreadySunk;

    // Returns true once `target` has been delivered. A picture is delivered as its own frame and
    // as the frames after it that repeat it (pictures that are not coded).
    auto handle = [&](AVFrame* f) {
        const std::int64_t n = f->pts;
        if (n == AV_NOPTS_VALUE || n < 0 || n >= frameCount()) {
            av_frame_unref(f);
            return false;
        }
        const std::int32_t until = d->sameUntil[n];
        if (until < first || until <= sunk) {
            av_frame_unref(f);
            return false;
        }
        if (n > target || until > target) {
            // Later than asked for, or repeated by frames later than asked for: kept for them.
            AVFrame* keep = n > target ? av_frame_alloc() : av_frame_clone(f);
            if (n > target)
                av_frame_move_ref(keep, f);
            AVFrame*& slot = d->pending[static_cast<std::int32_t>(n)];
            av_frame_free(&slot);
            slot = keep;
            if (n > target)
                return false;
        }
        const std::int32_t last = std::min(until, target);
        if (hold && last < target) {
            // Before the frame asked for: held as decoded, converted once that frame is out.
            const std::shared_ptr<const DecodedPicture> picture = holdPicture(f);
            av_frame_unref(f);
            for (std::int32_t k = std::max({ static_cast<std::int32_t>(n), first, sunk + 1 }); k <= last;
                 ++k) {
                sunk = k;
                d->lastDelivered = k;
                if (picture)
                    hold(k, picture);
            }
            return false;
        }
        std::shared_ptr<const Frame> converted;
        if (d->checkingFirst) {
            auto picture = std::make_shared<Frame>(); // decoded: that is all the check wants
            picture->number = n;
            converted = std::move(picture);
        } else {
            converted = convert(f, static_cast<std::int32_t>(n));
        }
        av_frame_unref(f);
        for (std::int32_t k = std::max({ static_cast<std::int32_t>(n), first, sunk + 1 }); k <= last; ++k) {
            sunk = k;
            d->lastDelivered = k;
            if (!converted)
                continue;
            if (k == last) {
                if (k != n)
                    std::const_pointer_cast<Frame>(converted)->number = k;
                sink(std::move(converted));
            } else {
                auto repeat = std::make_shared<Frame>(*converted);
                repeat->number = k;
                sink(std::move(repeat));
            }
        }
        return sunk == target;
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
                return { FrameErrorKind::CannotDecode,
                    QStringLiteral("frame %1 could not be decoded").arg(target) };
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
        if (pkt->stream_index != d->stream || pkt->size == 0) { // an empty packet would end the decoding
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
        // A packet may hold several pictures (packed B pictures): each is sent on its own.
        std::int32_t parts = 1;
        while (idx + parts < static_cast<std::int32_t>(m_pictures.size())
            && m_pictures[idx + parts].partOffset > 0)
            ++parts;
        d->expect = idx + parts;
        while (d->expect < static_cast<std::int32_t>(m_pictures.size()) && m_pictures[d->expect].size == 0)
            ++d->expect; // empty frame slots come as no packet
        std::int32_t from = idx;
        if (!started) {
            if (idx > startAt) {
                av_packet_unref(pkt);
                return { FrameErrorKind::NotSupported, QStringLiteral("positioned past the keyframe") };
            }
            if (idx + parts <= startAt) {
                av_packet_unref(pkt);
                continue;
            }
            from = startAt;
            started = true;
        }
        for (std::int32_t i = from; i < idx + parts; ++i) {
            const PictureEntry& e = m_pictures[i];
            // Nothing later is predicted from it and it is not wanted: skip its decoding (and that
            // of its second field).
            if (e.secondField
                    ? d->skipped == i - 1
                    : !e.reference && e.presentation >= 0 && d->sameUntil[e.presentation] < wantedFrom) {
                d->skipped = i;
                continue;
            }
            AVPacket* send = pkt;
            if (parts > 1) {
                send = d->part;
                av_packet_ref(send, pkt);
                send->data += e.partOffset;
                send->size = e.partSize;
            }
            send->pts = e.presentation >= 0 && e.coded ? e.presentation : AV_NOPTS_VALUE;
            send->dts = AV_NOPTS_VALUE;
            rc = avcodec_send_packet(dec, send);
            (void)rc; // a damaged picture is simply not output; the search below ends the wait for it
            if (send != pkt)
                av_packet_unref(send);
        }
        av_packet_unref(pkt);
        const auto count = static_cast<std::int32_t>(m_pictures.size());
        if (d->checkingFirst && d->expect > targetDecode
            && (d->expect >= count || !m_pictures[d->expect].secondField)) {
            avcodec_send_packet(dec, nullptr); // everything the target needs is in
            d->draining = true;
        }
        if (idx > targetDecode + 64) {
            resetDecoder();
            return { FrameErrorKind::CannotDecode,
                QStringLiteral("frame %1 could not be decoded").arg(target) };
        }
    }
}

std::int32_t FrameSource::countByDecoding()
{
    if (!d->dec)
        return 0;
    resetDecoder();
    // Streams read by bytes start again at byte 0 (a raw stream's search by time lands anywhere).
    if ((d->byteSeek && av_seek_frame(d->fmt, -1, 0, AVSEEK_FLAG_BYTE) < 0)
        || (!d->byteSeek && avformat_seek_file(d->fmt, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0) < 0))
        av_seek_frame(d->fmt, -1, 0, AVSEEK_FLAG_BYTE);
    // Packed MPEG-4 B pictures are unpacked the way FFmpeg's own filter does it; a picture that is
    // not coded comes out of no decoder but is shown as a repeat of the one before it.
    AVBSFContext* unpack = nullptr;
    if (d->mpeg4) {
        const AVBitStreamFilter* filter = av_bsf_get_by_name("mpeg4_unpack_bframes");
        if (filter && av_bsf_alloc(filter, &unpack) == 0) {
            avcodec_parameters_copy(unpack->par_in, d->fmt->streams[d->stream]->codecpar);
            if (av_bsf_init(unpack) < 0)
                av_bsf_free(&unpack);
        }
    }
    mpeg4::StreamState vol;
    std::int32_t count = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(d->dec, d->frame) == 0) {
            ++count;
            av_frame_unref(d->frame);
        }
    };
    auto decode = [&](AVPacket* p) {
        if (d->mpeg4) {
            for (const mpeg4::Vop& vop : mpeg4::splitVops(p->data, p->size, vol))
                count += vop.coded ? 0 : 1;
        }
        avcodec_send_packet(d->dec, p);
        drain();
    };
    // Empty chunks of an AVI file are frame slots that show the frame before again; the demuxer
    // counts them only in the timestamps.
    const bool aviSlots = !std::strcmp(d->fmt->iformat->name, "avi");
    std::int64_t lastSlot = AV_NOPTS_VALUE;
    while (av_read_frame(d->fmt, d->pkt) >= 0) {
        if (d->pkt->stream_index != d->stream || d->pkt->size == 0) {
            av_packet_unref(d->pkt);
            continue;
        }
        if (aviSlots && d->pkt->dts != AV_NOPTS_VALUE) {
            if (lastSlot != AV_NOPTS_VALUE && d->pkt->dts > lastSlot + 1)
                count += static_cast<std::int32_t>(d->pkt->dts - lastSlot - 1);
            lastSlot = std::max(lastSlot, d->pkt->dts);
        }
        if (!unpack) {
            decode(d->pkt);
            av_packet_unref(d->pkt);
            continue;
        }
        av_bsf_send_packet(unpack, d->pkt);
        while (av_bsf_receive_packet(unpack, d->pkt) == 0) {
            decode(d->pkt);
            av_packet_unref(d->pkt);
        }
    }
    av_bsf_free(&unpack);
    avcodec_send_packet(d->dec, nullptr);
    drain();
    resetDecoder();
    return count;
}

} // namespace rira
