// The decoder state that FrameSource's files share; not part of its interface.
#pragma once

#include "framesource.h"
#include "mediaopen.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <map>
#include <unordered_map>

namespace rira {

// Frame numbers travel through the decoder as packet timestamps; this marks a picture that is
// not a frame of its own.
constexpr std::int32_t kNotAFrame = -1;

QString avError(int code);

// A reference to a decoded picture (its buffers are shared with the decoder's, not copied).
struct DecodedPicture {
    AVFrame* frame = nullptr;
    explicit DecodedPicture(AVFrame* f)
        : frame(f)
    {
    }
    ~DecodedPicture() { av_frame_free(&frame); }
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;
};

// A new reference to `f`, null when there is no memory for it.
inline std::shared_ptr<const DecodedPicture> holdPicture(const AVFrame* f)
{
    AVFrame* copy = av_frame_clone(f);
    return copy ? std::make_shared<const DecodedPicture>(copy) : nullptr;
}

struct FrameIndex {
    // The file indexed: the index holds for it as long as its size and modification time stay.
    QString path;
    std::int64_t fileSize = -1;
    std::int64_t modifiedMs = 0;
    std::vector<PictureEntry> pictures;
    std::vector<std::int32_t> byFrame;
    std::vector<double> times;
    std::vector<std::int32_t> groupStart;
    std::vector<std::int32_t> startKey;
    std::vector<std::int64_t> seekPos;
    std::vector<std::int32_t> sameUntil;
    std::vector<std::int32_t> shows;
};

struct FrameSource::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    SwsContext* sws = nullptr;
    AVPacket* pkt = nullptr;
    AVPacket* part = nullptr; // one picture of a packet that holds several
    AVFrame* frame = nullptr;
    int stream = -1;
    QString path;
    std::int64_t fileSize = -1; // as the file was when indexed
    std::int64_t modifiedMs = 0;
    bool byteSeek = false;
    bool mpegVideo = false;
    bool mpeg4 = false;
    int nalLengthSize = 0;
    std::unordered_multimap<std::uint64_t, std::int32_t> bySignature;
    std::vector<std::int64_t> seekPos; // decode index -> byte position to seek to for it
    // Frame number -> the last frame that shows the same picture: pictures that are not coded
    // repeat the frame before them and never come out of the decoder.
    std::vector<std::int32_t> sameUntil;
    std::vector<std::int32_t> shows; // frame number -> the coded frame whose picture it shows

    // Decoder state between calls.
    bool positioned = false; // packets are read in order from a known place
    std::int32_t expect = -1; // decode index of the packet expected next
    std::int32_t hint = 0; // decode index near which reading resumes after a seek
    std::int32_t lastDelivered = -1;
    std::int32_t skipped = -1; // decode index of the last picture left undecoded
    bool draining = false;
    bool checkingFirst = false; // open's check of the first picture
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
        av_packet_free(&part);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        CloseMediaFile(&fmt);
    }
};

} // namespace rira
