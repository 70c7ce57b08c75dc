/*
 * Counts the chunks of one stream in an AVI file by stepping from header to header, without using
 * any index. countAviChunks checks the RIFF/AVI signature, rewinds and hands the file to walk,
 * which fills the counters it is given. The file position is shared state: readHeader advances it
 * past a header, and walk seeks to the end of each chunk or list it leaves. When a read or seek
 * fails, the walk ends and the counts so far stand.
 */
#include "aviscan.h"

#include <QFile>

#include <array>
#include <cstring>
#include <vector>

namespace rira {

namespace {
    struct ChunkHeader {
        std::array<char, 4> id {};
        std::uint32_t size = 0;
    };

    bool readHeader(QFile& file, ChunkHeader& h)
    {
        unsigned char raw[8];
        if (file.read(reinterpret_cast<char*>(raw), 8) != 8)
            return false;
        std::memcpy(h.id.data(), raw, 4);
        // Sizes are little-endian: bytes 10 27 00 00 give 0x2710, or 10000. The top byte is
        // widened first because shifting 128 or more left by 24 does not fit a signed int.
        h.size = raw[4] | (raw[5] << 8) | (raw[6] << 16) | (std::uint32_t(raw[7]) << 24);
        return true;
    }

    bool is(const std::array<char, 4>& id, const char* text)
    {
        return std::memcmp(id.data(), text, 4) == 0;
    }

    // Walks the chunks of the file, descending into lists. A list is left when its end is reached;
    // the lists open at a time are kept on a stack of their ends (never the call stack), so that a
    // file of lists nested to any depth is walked in bounded memory and refused beyond kMaxAviListDepth.
    void walk(QFile& file, const char streamId[2], AviChunkCount& count)
    {
        struct Open {
            qint64 end;
            bool movie;
        };
        std::vector<Open> open { { file.size(), false } };
        ChunkHeader h;
        while (!open.empty()) {
            // A copy, since its end is still needed after the entry is popped.
            const Open list = open.back();
            if (file.pos() + 8 > list.end || !readHeader(file, h)) {
                open.pop_back();
                if (open.empty() || !file.seek(list.end))
                    return;
                continue;
            }
            const qint64 dataAt = file.pos();
            // Chunks are padded to even length: 5 bytes at offset 100 put the next header at 106.
            // The sum is 64-bit, and a size that overruns the list is cut to the list's end.
            const qint64 next = std::min(dataAt + h.size + (h.size & 1), list.end);
            if (is(h.id, "LIST") || is(h.id, "RIFF")) {
                std::array<char, 4> type {};
                if (file.read(type.data(), 4) != 4)
                    return;
                const bool movie = list.movie || is(type, "movi");
                if (is(h.id, "RIFF") || movie || is(type, "hdrl") || is(type, "strl") || is(type, "rec ")) {
                    // The file itself is the first entry, so 32 lists may be open and the 33rd is
                    // refused.
                    if (static_cast<int>(open.size()) > kMaxAviListDepth) {
                        count.tooDeep = true;
                        return;
                    }
                    open.push_back({ next, movie });
                    continue;
                }
            } else if (is(h.id, "idx1") || (h.id[0] == 'i' && h.id[1] == 'x')) {
                count.hasIndex = true;
            } else if (is(h.id, "indx")) {
                count.hasIndex = true;
            } else if (list.movie && h.id[0] == streamId[0] && h.id[1] == streamId[1]
                && (h.id[2] == 'd' && (h.id[3] == 'c' || h.id[3] == 'b')) && h.size > 0) {
                ++count.nonEmpty;
            }
            if (!file.seek(next))
                return;
        }
    }
} // namespace

std::optional<AviChunkCount> countAviChunks(const QString& path, int stream)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || stream < 0 || stream > 99)
        return std::nullopt;
    ChunkHeader h;
    char type[4];
    if (!readHeader(file, h) || !is(h.id, "RIFF") || file.read(type, 4) != 4
        || std::memcmp(type, "AVI ", 4) != 0)
        return std::nullopt;
    // Chunk ids start with the stream number as two digits, so stream 7 matches "07dc" and "07db";
    // hence the limit of 99.
    const char streamId[2] = { static_cast<char>('0' + stream / 10), static_cast<char>('0' + stream % 10) };
    AviChunkCount count;
    file.seek(0);
    walk(file, streamId, count);
    return count;
}

} // namespace rira
