// Building the index of a video: one demux pass that lists every picture and puts the pictures in
// presentation order.
#include "aviscan.h"
#include "framesource_impl.h"
#include "pictureheaders.h"

#include <algorithm>
#include <cstring>

namespace rira {

namespace {
    // The placeholder that ends a run of packed B pictures is a not-coded picture of a few bytes.
    constexpr int kPlaceholderMaxSize = 19;

    // MPEG-4 Part 2 gives each picture (VOP) its entry. In a packed stream an anchor and the first
    // B picture shown before it share a packet; the following B pictures come one a packet, and a
    // placeholder packet that is no frame ends the run.
    void addMpeg4Pictures(std::vector<PictureEntry>& pictures, const PictureEntry& packet,
        const std::uint8_t* data, int size, bool discard, bool corrupt, mpeg4::StreamState& vol,
        bool& packedChain, std::vector<int>& types, std::vector<bool>& corruptOut)
    {
        const std::vector<mpeg4::Vop> vops = mpeg4::splitVops(data, size, vol);
        if (vops.empty())
            return; // headers only, or no picture start: nothing to show
        if (packedChain && vops.size() == 1) {
            if (!vops[0].coded || size <= kPlaceholderMaxSize) {
                packedChain = false;
                return;
            }
            if (vops[0].type != mpeg4::B)
                packedChain = false;
        }
        if (vops.size() >= 2)
            packedChain = true;
        for (const mpeg4::Vop& vop : vops) {
            PictureEntry e = packet;
            e.partOffset = vop.offset;
            e.partSize = vops.size() > 1 ? vop.size : 0;
            e.reference = vop.type != mpeg4::B;
            e.coded = vop.coded;
            e.key = vop.type == mpeg4::I && vop.coded;
            e.presentation = discard ? kNotAFrame : 0;
            pictures.push_back(e);
            types.push_back(vop.type == mpeg4::I ? 1 : vop.type == mpeg4::B ? 3 : 2);
            corruptOut.push_back(corrupt);
        }
    }

    // Frame slots between `lastSlot` and `slot` that hold no picture: each repeats the frame
    // before it. Listed as pictures that are not coded and have no packet (size 0).
    void addEmptySlots(std::vector<PictureEntry>& pictures, std::vector<int>& types,
        std::vector<bool>& corrupt, std::int64_t pos, std::int64_t lastSlot, std::int64_t slot)
    {
        constexpr std::int64_t kMaxGap = 1 << 20; // beyond this the timestamps are damaged, not slots
        if (slot - lastSlot - 1 > kMaxGap)
            return;
        for (std::int64_t s = lastSlot + 1; s < slot; ++s) {
            PictureEntry e;
            e.pos = pos;
            e.size = 0;
            e.pts = e.dts = s;
            e.coded = false;
            e.reference = false;
            e.presentation = 0;
            pictures.push_back(e);
            types.push_back(2); // put in order as an anchor, like a picture that is not coded
            corrupt.push_back(false);
        }
    }
} // namespace

FrameError FrameSource::buildIndex(const IndexProgress& progress)
{
    AVFormatContext* fmt = d->fmt;
    AVStream* st = fmt->streams[d->stream];
    const std::int64_t fileSize = fmt->pb ? avio_size(fmt->pb) : -1;
    int percent = 0;
    std::int64_t lastPos = -1;
    std::vector<int> types; // MPEG picture coding types: 1 I, 2 P, 3 B; 0 unknown
    std::vector<bool> corrupt;
    // Pictures the container marks to be decoded but not shown: those before the start of an
    // edit list (an MP4 file cut by copying packets begins at the keyframe before the cut).
    std::vector<bool> hidden;
    mpeg4::StreamState vol;
    bool packedChain = false;
    std::int64_t packetsRead = 0;
    h264::ParameterSets h264Sets;
    h264::FieldPairing fields;
    std::int32_t waitingField = -1; // the entry whose first field waits for its second
    bool mpegFirstField = false; // MPEG-2: the last field picture opened a frame
    const bool h264 = st->codecpar->codec_id == AV_CODEC_ID_H264;
    // An AVI file gives each frame slot a chunk; a capture tool that drops a frame writes an empty
    // chunk, and players show the frame before again. The demuxer passes over empty chunks but
    // counts them in the timestamps, which number the slots.
    const bool aviSlots = !std::strcmp(fmt->iformat->name, "avi");
    std::int64_t lastSlot = INT64_MIN;
    if (h264 && st->codecpar->extradata_size > 0)
        h264::readExtradata(st->codecpar->extradata, st->codecpar->extradata_size, h264Sets);
    if (d->mpeg4 && st->codecpar->extradata_size > 0)
        mpeg4::splitVops(st->codecpar->extradata, st->codecpar->extradata_size, vol);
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
            ++packetsRead;
            PictureEntry e;
            if (d->pkt->pos >= 0)
                lastPos = d->pkt->pos;
            e.pos = lastPos;
            e.size = d->pkt->size;
            e.pts = d->pkt->pts == AV_NOPTS_VALUE ? INT64_MIN : d->pkt->pts;
            e.dts = d->pkt->dts == AV_NOPTS_VALUE ? INT64_MIN : d->pkt->dts;
            e.key = d->pkt->flags & AV_PKT_FLAG_KEY;
            e.signature = packetSignature(d->pkt->data, d->pkt->size);
            if (aviSlots && e.dts != INT64_MIN) {
                if (lastSlot != INT64_MIN)
                    addEmptySlots(m_pictures, types, corrupt, lastPos, lastSlot, e.dts);
                hidden.resize(m_pictures.size(), false);
                lastSlot = std::max(lastSlot, e.dts);
            }
            const bool isCorrupt = d->pkt->flags & AV_PKT_FLAG_CORRUPT;
            const bool discard = d->pkt->flags & AV_PKT_FLAG_DISCARD;
            if (d->mpeg4) {
                addMpeg4Pictures(m_pictures, e, d->pkt->data, d->pkt->size, discard, isCorrupt, vol,
                    packedChain, types, corrupt);
                hidden.resize(m_pictures.size(), discard);
            } else {
                bool picture = true;
                int type = 0;
                if (d->mpegVideo) {
                    type = mpegPictureType(d->pkt->data, d->pkt->size);
                    picture = type >= 1 && type <= 4;
                    e.reference = type != 3;
                    // Field pictures pair up in turn, as the decoder pairs them; most demuxers
                    // join the two fields of a frame in one packet, others give each its own.
                    bool opensFrame = false;
                    bool completes = false;
                    for (const int structure : mpegPictureStructures(d->pkt->data, d->pkt->size)) {
                        if (structure == 3) {
                            mpegFirstField = false;
                            opensFrame = true;
                        } else {
                            mpegFirstField = !mpegFirstField;
                            opensFrame = opensFrame || mpegFirstField;
                            completes = completes || !mpegFirstField;
                        }
                    }
                    if (completes && !opensFrame) {
                        e.secondField = true;
                        e.key = false;
                        picture = false;
                    }
                } else if (st->codecpar->codec_id == AV_CODEC_ID_H263
                    || st->codecpar->codec_id == AV_CODEC_ID_H263P) {
                    type = h263PictureType(d->pkt->data, d->pkt->size);
                    if (type != 0) // the header knows better than the container's flags
                        e.key = type == 1;
                } else if (h264) {
                    e.reference = h264IsReference(d->pkt->data, d->pkt->size, d->nalLengthSize);
                    // Fields: a packet that only completes the frame of the one before is no
                    // frame, nor is a first field that never gets its second (the decoder does not
                    // show it); both are still decoded, as later pictures may refer to them.
                    const auto starts
                        = h264::pictureStarts(d->pkt->data, d->pkt->size, d->nalLengthSize, h264Sets);
                    bool frame = starts.empty();
                    bool completes = false;
                    bool waits = false;
                    for (const h264::PictureStart& start : starts) {
                        bool orphans = false;
                        const auto role = fields.next(start, orphans);
                        if (orphans && waitingField >= 0) {
                            m_pictures[waitingField].presentation = kNotAFrame;
                            waitingField = -1;
                        }
                        if (role == h264::FieldPairing::Role::Frame) {
                            frame = true;
                        } else if (role == h264::FieldPairing::Role::FirstField) {
                            waits = true;
                        } else if (role == h264::FieldPairing::Role::SecondField) {
                            frame = frame || waits; // both fields in this packet
                            completes = completes || !waits;
                            waits = false;
                        }
                    }
                    if (completes)
                        waitingField = -1;
                    e.secondField = completes && !frame && !waits;
                    if (!frame && !waits)
                        picture = false; // no frame of its own, but decoded
                    else if (waits)
                        waitingField = static_cast<std::int32_t>(m_pictures.size());
                    e.key = e.key && (frame || waits);
                }
                e.presentation = picture && !discard ? 0 : kNotAFrame;
                if (picture || e.key || e.secondField || h264) {
                    m_pictures.push_back(e);
                    types.push_back(type);
                    corrupt.push_back(isCorrupt);
                    hidden.push_back(discard);
                }
            }
        }
        av_packet_unref(d->pkt);
        // Asked after every packet, not only when the percentage moves: a cancel is seen at once
        // even on a thread that gets little processor time.
        if (progress) {
            if (fileSize > 0 && lastPos >= 0)
                percent = static_cast<int>(std::clamp<std::int64_t>(lastPos * 100 / fileSize, 0, 99));
            if (!progress(percent))
                return { FrameErrorKind::Cancelled, QStringLiteral("the open was cancelled") };
        }
    }
    // A first field at the end without its second is not shown either.
    if (waitingField >= 0)
        m_pictures[waitingField].presentation = kNotAFrame;

    // An AVI file is read as its index says; a damaged index reads other pictures than the file holds.
    if (!std::strcmp(fmt->iformat->name, "avi")) {
        const auto chunks = countAviChunks(d->path, d->stream);
        if (chunks && chunks->tooDeep)
            return { FrameErrorKind::NotSupported,
                QStringLiteral("its lists of chunks nest more than %1 deep, deeper than any AVI writer "
                               "nests them (a damaged or crafted file)")
                    .arg(kMaxAviListDepth) };
        if (chunks && chunks->hasIndex && chunks->nonEmpty != packetsRead)
            return { FrameErrorKind::NotSupported,
                QStringLiteral(
                    "the index of this AVI file is damaged: it leads to %1 video chunks where the file "
                    "holds %2 (remaking the index, for example by copying the streams into a new file, "
                    "would let it open)")
                    .arg(packetsRead)
                    .arg(chunks->nonEmpty) };
    }

    // A file cut short ends in a damaged picture, which is not counted.
    bool cutShort = false;
    while (!m_pictures.empty() && corrupt.back()) {
        m_pictures.pop_back();
        types.pop_back();
        corrupt.pop_back();
        hidden.pop_back();
        cutShort = true;
    }
    if (m_pictures.empty())
        return { FrameErrorKind::NotSupported,
            cutShort ? QStringLiteral("holds no complete video picture (truncated or damaged file)")
                     : QStringLiteral("holds no video pictures") };
    const auto count = static_cast<std::int32_t>(m_pictures.size());

    // A recording cut out of a longer one starts mid-group: frames start at the first keyframe,
    // and the pictures before it, which refer to pictures that are not in the file, are no frames.
    // A keyframe the container hides (before an edit list's start) is decoded all the same, and
    // the shown pictures after it in decode order refer to it: decoding starts there.
    auto firstKeyIt = std::find_if(m_pictures.begin(), m_pictures.end(), [&](const PictureEntry& e) {
        return e.key && (e.presentation != kNotAFrame || hidden[&e - m_pictures.data()]);
    });
    if (firstKeyIt == m_pictures.end()) // no keyframes marked at all: decoding starts at the beginning
        firstKeyIt = std::find_if(m_pictures.begin(), m_pictures.end(),
            [](const PictureEntry& e) { return e.presentation != kNotAFrame; });
    if (firstKeyIt == m_pictures.end())
        return { FrameErrorKind::NotSupported, QStringLiteral("holds no video pictures") };
    const auto firstKey = static_cast<std::int32_t>(firstKeyIt - m_pictures.begin());
    for (std::int32_t i = 0; i < firstKey; ++i)
        m_pictures[i].presentation = kNotAFrame;

    // Presentation order.
    std::vector<std::int32_t> order; // decode indices in presentation order
    bool allPts = true;
    for (const auto& e : m_pictures)
        if (e.presentation != kNotAFrame && e.pts == INT64_MIN)
            allPts = false;
    if (d->mpegVideo || d->mpeg4) {
        // MPEG-1/2 and MPEG-4 Part 2 reorder only anchors: an I or P picture is shown when the
        // next anchor arrives, a B picture at once. Container timestamps are missing on most
        // pictures of program streams and on all of AVI's, so the picture types decide.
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
    // Pictures shown before the first keyframe refer to one that is not in the file either. A
    // hidden keyframe is not in the order: those shown before its time are the ones.
    auto keyAt = std::find(order.begin(), order.end(), firstKey);
    if (keyAt == order.end() && hidden[firstKey]) {
        const std::int64_t keyPts = m_pictures[firstKey].pts;
        const bool byPts = allPts && !d->mpegVideo && !d->mpeg4 && keyPts != INT64_MIN;
        keyAt = !byPts ? order.begin() : std::find_if(order.begin(), order.end(), [&](std::int32_t i) {
            return m_pictures[i].pts >= keyPts;
        });
    }
    for (auto it = order.begin(); it != keyAt && it != order.end(); ++it)
        m_pictures[*it].presentation = kNotAFrame;
    order.erase(order.begin(), keyAt);
    // Repeating pictures with nothing before them to repeat are no frames either.
    while (!order.empty() && !m_pictures[order[0]].coded) {
        m_pictures[order[0]].presentation = kNotAFrame;
        order.erase(order.begin());
    }
    if (order.empty()
        || std::any_of(corrupt.begin() + firstKey, corrupt.begin() + std::max(order[0], firstKey) + 1,
            [](bool c) { return c; }))
        return { FrameErrorKind::NotSupported,
            QStringLiteral("its first video picture is incomplete (truncated or damaged file)") };
    m_byFrame = order;
    for (std::int32_t n = 0; n < static_cast<std::int32_t>(order.size()); ++n)
        m_pictures[order[n]].presentation = n;
    d->shows.assign(order.size(), 0);
    d->sameUntil.assign(order.size(), 0);
    for (std::int32_t n = 0; n < static_cast<std::int32_t>(order.size()); ++n)
        d->shows[n] = m_pictures[order[n]].coded ? n : d->shows[n - 1];
    for (auto n = static_cast<std::int32_t>(order.size()) - 1; n >= 0; --n)
        d->sameUntil[n] = n + 1 < static_cast<std::int32_t>(order.size()) && !m_pictures[order[n + 1]].coded
            ? d->sameUntil[n + 1]
            : n;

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
        if (m_pictures[i].partOffset == 0 && m_pictures[i].size > 0) // a packet is known by its first picture
            d->bySignature.emplace(m_pictures[i].signature, i);
    }
    if (progress && !progress(100))
        return { FrameErrorKind::Cancelled, QStringLiteral("the open was cancelled") };
    return {};
}

} // namespace rira
