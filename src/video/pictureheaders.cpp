#include "pictureheaders.h"

#include <algorithm>

namespace rira {

std::uint64_t packetSignature(const std::uint8_t* data, int size)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    const auto length = static_cast<std::uint32_t>(size);
    for (int i = 0; i < 4; ++i)
        mix(static_cast<std::uint8_t>(length >> (8 * i)));
    const int head = std::min(size, 64);
    for (int i = 0; i < head; ++i)
        mix(data[i]);
    for (int i = std::max(head, size - 64); i < size; ++i)
        mix(data[i]);
    return h;
}

int mpegPictureType(const std::uint8_t* p, int size)
{
    for (int i = 0; i + 5 < size; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0)
            return (p[i + 5] >> 3) & 7;
    }
    return 0;
}

bool h264IsReference(const std::uint8_t* p, int size, int nalLengthSize)
{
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

namespace {
    // Reads bits most significant first; reads past the end give zeros and set `over`.
    struct Bits {
        const std::uint8_t* data;
        int size;
        std::int64_t pos = 0; // in bits
        bool over = false;

        unsigned get(int n)
        {
            unsigned v = 0;
            for (int i = 0; i < n; ++i) {
                const std::int64_t byte = pos >> 3;
                unsigned bit = 0;
                if (byte < size)
                    bit = (data[byte] >> (7 - (pos & 7))) & 1;
                else
                    over = true;
                v = (v << 1) | bit;
                ++pos;
            }
            return v;
        }
    };
} // namespace

int h263PictureType(const std::uint8_t* data, int size)
{
    Bits b { data, size };
    if (b.get(22) != 0x20) // picture start code
        return 0;
    b.get(8 + 2 + 3); // temporal reference; "1 0"; split screen, document camera, freeze release
    const unsigned format = b.get(3);
    unsigned type = 0;
    if (format >= 1 && format <= 5) {
        type = b.get(1); // 0 intra, 1 inter
    } else if (format == 7) { // PLUSPTYPE
        if (b.get(3) == 1)
            b.get(18); // the optional part
        type = b.get(3); // 0 I, 1 P, 2 improved PB, 3 B, 4 EI, 5 EP
    } else {
        return 0;
    }
    if (b.over)
        return 0;
    return type == 0 ? 1 : type == 3 ? 3 : 2;
}

namespace mpeg4 {

    namespace {

        constexpr std::uint8_t kVopStart = 0xB6;

        // The object layer header after its start code: the fields up to the time resolution.
        int readTimeBits(const std::uint8_t* data, int size)
        {
            Bits b { data, size };
            b.get(1); // random_accessible_vol
            if (b.get(8) == 0x12) // fine granularity scalable: another syntax
                return -1;
            int verid = 1;
            if (b.get(1)) { // is_object_layer_identifier
                verid = static_cast<int>(b.get(4));
                b.get(3);
            }
            if (b.get(4) == 15) // aspect_ratio_info: extended
                b.get(16);
            if (b.get(1)) { // vol_control_parameters
                b.get(3); // chroma_format, low_delay
                if (b.get(1)) // vbv_parameters
                    b.get(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1);
            }
            const unsigned shape = b.get(2);
            if (shape == 3 && verid != 1)
                b.get(4);
            if (!b.get(1)) // marker
                return -1;
            const unsigned resolution = b.get(16);
            if (!b.get(1) || resolution == 0 || b.over)
                return -1;
            int bits = 1;
            while ((1u << bits) < resolution)
                ++bits;
            return bits;
        }
    } // namespace

    std::vector<Vop> splitVops(const std::uint8_t* data, int size, StreamState& state)
    {
        std::vector<Vop> vops;
        for (int i = 0; i + 4 < size; ++i) {
            if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
                continue;
            const std::uint8_t code = data[i + 3];
            if (code >= 0x20 && code <= 0x2F) {
                const int bits = readTimeBits(data + i + 4, size - i - 4);
                if (bits > 0)
                    state.timeBits = bits;
            } else if (code == kVopStart) {
                Vop v;
                v.offset = vops.empty() ? 0 : i;
                Bits b { data + i + 4, size - i - 4 };
                v.type = static_cast<int>(b.get(2));
                if (state.timeBits > 0) {
                    int guard = 0;
                    while (b.get(1) && !b.over && ++guard < 64) { } // modulo_time_base
                    b.get(1); // marker
                    b.get(state.timeBits);
                    b.get(1); // marker
                    v.coded = b.get(1) != 0 || b.over;
                }
                if (!vops.empty())
                    vops.back().size = i - vops.back().offset;
                vops.push_back(v);
            }
            i += 2;
        }
        if (!vops.empty())
            vops.back().size = size - vops.back().offset;
        return vops;
    }

} // namespace mpeg4

} // namespace rira
