// Fuzz entries for what the index and the proxies read straight from bytes: the picture header
// readers, and proxy files as the cache folder may hold them.
#include "fuzzcheck.h"
#include "fuzzentries.h"
#include "video/pictureheaders.h"
#include "video/proxyfile.h"

#include <QString>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace rira::fuzz {

void Headers(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    // A selector byte of 7, for example, gives length size 2.
    const int nalLengthSize = data[0] % 5;
    const std::uint8_t* bytes = data + 1;
    // The cap of 1,048,576 bytes keeps the length within an int. An input of the selector alone
    // gives n = 0, so every reader also meets an empty packet.
    const int n = static_cast<int>(std::min<std::size_t>(size - 1, 1 << 20));

    // The same bytes serve first as extradata and then as a packet, so pictureStarts runs with
    // whatever parameter sets they yielded. The sets are checked after both calls.
    h264::ParameterSets sets;
    h264::readExtradata(bytes, n, sets);
    const auto starts = h264::pictureStarts(bytes, n, nalLengthSize, sets);
    for (const auto& [id, info] : sets.sequences) {
        check(id >= 0 && id < 32, "a sequence set id is 0..31");
        check(info.log2MaxFrameNum >= 4 && info.log2MaxFrameNum <= 16, "frame_num is 4..16 bits");
    }
    for (const auto& [pps, sps] : sets.pictureToSequence)
        check(pps >= 0 && pps < 256 && sps >= 0 && sps < 32, "picture set ids in range");
    // One pairing object takes all the starts in order, as for a stream. Its answers are not
    // checked, only that it copes with any sequence.
    h264::FieldPairing pairing;
    for (const h264::PictureStart& start : starts) {
        check(start.frameNum >= 0 && start.frameNum < (1 << 16), "frame_num fits its bits");
        bool orphans = false;
        pairing.next(start, orphans);
    }
    // The result is dropped: any answer is acceptable, and the call only has to return.
    h264IsReference(bytes, n, nalLengthSize);

    const int type = mpegPictureType(bytes, n);
    check(type >= 0 && type <= 7, "an MPEG picture type is three bits");
    for (const int structure : mpegPictureStructures(bytes, n))
        check(structure >= 0 && structure <= 3, "a picture structure is two bits");
    const int h263 = h263PictureType(bytes, n);
    check(h263 >= 0 && h263 <= 3, "an H.263 picture type is 0..3");

    // The range expression runs once, before the first pass, so vol already has its final state
    // when timeBits is checked after the loop.
    mpeg4::StreamState vol;
    for (const mpeg4::Vop& vop : mpeg4::splitVops(bytes, n, vol))
        check(vop.offset >= 0 && vop.size >= 0 && vop.offset + vop.size <= n,
            "a picture lies within its packet");
    check(vol.timeBits >= -1 && vol.timeBits <= 16, "the time increment is at most 16 bits");
    packetSignature(bytes, n);
}

void Proxy(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;

    // A plain file: proxies are never read through a link, /proc/self/fd/N included.
    char name[] = "/tmp/rira-fuzz-proxy-XXXXXX";
    // mkstemp writes the chosen name over the X characters, so name has to be a writable array,
    // and the open and unlink below use the changed text.
    const int fd = ::mkstemp(name);
    check(fd >= 0, "mkstemp");
    for (std::size_t done = 0; done < size;) {
        const ssize_t w = ::write(fd, data + done, size - done);
        check(w > 0, "writing the proxy file");
        done += static_cast<std::size_t>(w);
    }
    ::close(fd);

    // The source and the count the header names, so that the checks past them are reached.
    auto field = [&](std::size_t at, int bytes) {
        // Puts the bytes together with the lowest first: 01 02 gives 513. Bytes past the end of
        // the input count as zero, so a short input needs no separate case.
        std::uint64_t v = 0;
        for (int i = 0; i < bytes && at + i < size; ++i)
            v |= std::uint64_t(data[at + i]) << (8 * i);
        return v;
    };
    SourceIdentity source;
    // These offsets have to follow the proxy header's layout; if they drift apart, the source no
    // longer matches and inputs stop reaching the frame checks.
    source.size = static_cast<std::int64_t>(field(24, 8));
    source.modifiedMs = static_cast<std::int64_t>(field(32, 8));
    source.contentHash = field(40, 8);
    // Four FF bytes become -1 here, so open also meets negative counts, and a reader that accepts
    // one fails the count > 0 check.
    const auto count = static_cast<std::int32_t>(field(48, 4));
    {
        QString why;
        auto reader = ProxyReader::open(QString::fromLatin1(name), source, count, &why);
        if (reader) {
            check(reader->frameCount() == count && count > 0, "an open proxy holds the frames asked for");
            check(reader->width() > 0 && reader->height() > 0, "an open proxy has a picture size");
            // With 9 frames this asks for 0, 8, 4 and 0, so the reader has to jump back as well as
            // forward and give the first frame again.
            for (const std::int32_t n : { 0, count - 1, count / 2, 0 }) {
                // Unlike in Video, the size is part of the request, so the frame must be exactly
                // 32 by 24 whatever the proxy's own picture size.
                const FrameResult r = reader->getFrame(n, 32, 24);
                if (r.frame)
                    check(r.frame->number == n && r.frame->width == 32 && r.frame->height == 24
                            && r.frame->data.size() >= std::size_t(r.frame->pitch) * 24,
                        "a proxy frame is the one asked for, whole");
                else
                    check(static_cast<bool>(r.error), "no frame comes with a reason");
            }
        } else {
            check(!why.isEmpty(), "a refused proxy says why");
        }
    }
    ::unlink(name);
}

} // namespace rira::fuzz
