/*
 * Pulls picture types, field structure, reference marking and picture boundaries out of compressed
 * video bytes without decoding them. The MPEG-1/2 readers look at fixed offsets behind a start
 * code; the headers of H.263, H.264 and MPEG-4 are stepped through with `Bits`, whose `over` flag
 * tells afterwards that the data ran out. For H.264, forEachNal cuts a packet into units and
 * readNal stores a parameter set or reports a picture start, so one `ParameterSets` has to be
 * carried from the extradata through the packets in stream order. MPEG-4 carries the width of its
 * time field in `StreamState` the same way.
 */
#include "pictureheaders.h"

#include <algorithm>

namespace rira {

// Mixes at most 132 bytes however large the packet is: four of the length, up to 64 from the front
// and up to 64 from the back. Packets of one size that differ only in the middle get the same
// value.
std::uint64_t packetSignature(const std::uint8_t* data, int size)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    const auto length = static_cast<std::uint32_t>(size);
    // The length goes in byte by byte, lowest first, so the value does not depend on the machine's
    // byte order.
    for (int i = 0; i < 4; ++i)
        mix(static_cast<std::uint8_t>(length >> (8 * i)));
    const int head = std::min(size, 64);
    for (int i = 0; i < head; ++i)
        mix(data[i]);
    // Starting no earlier than `head` keeps bytes from being mixed twice: a packet of 100 bytes
    // has 0-63 mixed above and 64-99 here, one of 200 bytes gets 136-199 here, and one of 64 or
    // fewer adds nothing.
    for (int i = std::max(head, size - 64); i < size; ++i)
        mix(data[i]);
    return h;
}

int mpegPictureType(const std::uint8_t* p, int size)
{
    for (int i = 0; i + 5 < size; ++i) {
        // Ten bits of temporal reference follow the picture start code, so the type sits in bits 5
        // to 3 of the second byte after it: 0x10 there gives (0x10 >> 3) & 7 = 2, a P picture.
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0)
            return (p[i + 5] >> 3) & 7;
    }
    return 0;
}

std::vector<int> mpegPictureStructures(const std::uint8_t* p, int size)
{
    constexpr int kFrame = 3;
    std::vector<int> structures;
    for (int i = 0; i + 3 < size; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1)
            continue;
        // A picture header opens an entry, and a coding extension after it (identifier 8 in the
        // top four bits) corrects the last entry. An extension before the first picture header has
        // no entry to correct and is ignored.
        if (p[i + 3] == 0x00) {
            structures.push_back(kFrame);
        } else if (p[i + 3] == 0xB5 && i + 6 < size && (p[i + 4] >> 4) == 8 && !structures.empty()) {
            const int structure = p[i + 6] & 3; // after the coding extension's f_codes and DC precision
            structures.back() = structure == 0 ? kFrame : structure;
        }
        // With the loop's own step this moves past the three prefix bytes, onto the code byte.
        i += 2;
    }
    return structures;
}

namespace {
    // Calls `visit(nal, size)` for each NAL unit (header byte first) of an access unit, whose units
    // carry a length of `nalLengthSize` bytes before them (0: they follow start codes) until `visit`
    // returns true. Returns false when a length runs past the access unit's end.
    template <typename Visit>
    bool forEachNal(const std::uint8_t* p, int size, int nalLengthSize, Visit visit)
    {
        if (nalLengthSize > 0) {
            int i = 0;
            // A tail too short for a length and one byte more is ignored and still counts as
            // success.
            while (i + nalLengthSize < size) {
                std::uint32_t len = 0;
                for (int k = 0; k < nalLengthSize; ++k)
                    len = (len << 8) | p[i + k];
                i += nalLengthSize;
                // The sum is made in 64 bits because a four-byte length can exceed the range of
                // int. A zero length is treated as damage too.
                if (len == 0 || i + static_cast<std::int64_t>(len) > size)
                    return false;
                if (visit(p + i, static_cast<int>(len)))
                    return true;
                i += static_cast<int>(len);
            }
            return true;
        }
        int start = -1;
        for (int i = 0; i + 2 < size; ++i) {
            if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
                // A unit ends where the next prefix begins, so the extra zero of a four-byte start
                // code stays at the end of the unit before it.
                if (start >= 0 && visit(p + start, i - start))
                    return true;
                start = i + 3;
                i += 2;
            }
        }
        // The last unit has no start code behind it to end it. Data without a start code visits
        // nothing and still returns true.
        if (start >= 0 && start < size)
            visit(p + start, size - start);
        return true;
    }
} // namespace

// Stops at the first slice with a nonzero nal_ref_idc. In doubt the answer is true: when the
// framing is broken or no slice was found, the unit counts as one that later pictures may need.
bool h264IsReference(const std::uint8_t* p, int size, int nalLengthSize)
{
    bool sawSlice = false;
    bool reference = false;
    const bool whole = forEachNal(p, size, nalLengthSize, [&](const std::uint8_t* nal, int len) {
        // Two start codes back to back give an empty unit, whose header byte must not be read.
        const int type = len > 0 ? nal[0] & 0x1f : 0;
        if (type == 1 || type == 5) {
            sawSlice = true;
            // A header byte of 0x65 gives 3, a reference; 0x01 gives 0, a slice nothing refers to.
            reference = ((nal[0] >> 5) & 3) != 0;
        }
        return reference;
    });
    return reference || !whole || !sawSlice;
}

namespace {
    // Reads bits most significant first; reads past the end give zeros and set `over`.
    struct Bits {
        const std::uint8_t* data;
        int size;
        std::int64_t pos = 0; // in bits
        bool over = false;

        // More than 32 bits at once works only for skipping, since the earlier ones are shifted
        // out of the result. `pos` moves on past the end as well.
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
        // Exp-Golomb codes of H.264; damage reads as a large value and sets `over`.
        unsigned ue()
        {
            // Counts the zeros before the first 1, then reads as many bits again: 00101 has two
            // zeros, so it is 3 + 1 = 4. Past the end the bits read as zeros, and `over` then ends
            // the loop. More than 31 zeros cannot belong to a 32-bit value.
            int zeros = 0;
            while (get(1) == 0) {
                if (over || ++zeros > 31) {
                    over = true;
                    return 0;
                }
            }
            return zeros == 0 ? 0 : (1u << zeros) - 1 + get(zeros);
        }
        int se()
        {
            // Odd codes are positive and even ones negative or zero: 1, 2, 3, 4 become 1, -1, 2,
            // -2.
            const unsigned v = ue();
            return v & 1 ? static_cast<int>((v + 1) / 2) : -static_cast<int>(v / 2);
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
        // The optional part is sent only when this field is 1; the picture type follows in either
        // case.
        if (b.get(3) == 1)
            b.get(18); // the optional part
        type = b.get(3); // 0 I, 1 P, 2 improved PB, 3 B, 4 EI, 5 EP
    } else {
        return 0;
    }
    // Checked before `type` is used: bits past the end read as 0, which would pass for an intra
    // picture.
    if (b.over)
        return 0;
    return type == 0 ? 1 : type == 3 ? 3 : 2;
}

namespace h264 {

    namespace {
        // The payload of a NAL unit without its emulation prevention bytes (at most `limit` bytes:
        // the headers read here sit at the start).
        std::vector<std::uint8_t> unescape(const std::uint8_t* p, int size, int limit)
        {
            std::vector<std::uint8_t> out;
            out.reserve(static_cast<std::size_t>(std::min(size, limit)));
            int zeros = 0;
            for (int i = 0; i < size && static_cast<int>(out.size()) < limit; ++i) {
                // A 3 is put after two zeros so that the payload cannot imitate a start code: 00
                // 00 03 01 stands for 00 00 01. The zero count starts again after the dropped
                // byte.
                if (zeros >= 2 && p[i] == 3) {
                    zeros = 0;
                    continue;
                }
                zeros = p[i] == 0 ? zeros + 1 : 0;
                out.push_back(p[i]);
            }
            return out;
        }

        // Only moves the reader past the list. The values are followed because one that becomes 0
        // decides where the coded deltas end.
        void skipScalingList(Bits& b, int count)
        {
            int last = 8;
            int next = 8;
            for (int j = 0; j < count && !b.over; ++j) {
                if (next != 0) {
                    // A step is -128..127; any other is damage (and would overflow the sum).
                    const int delta = b.se();
                    if (delta < -128 || delta > 127) {
                        b.over = true;
                        return;
                    }
                    // Adding 256 keeps the sum positive before the remainder is taken. A first
                    // delta of -8 gives (8 - 8 + 256) % 256 = 0, after which the remaining turns
                    // read no bits.
                    next = (last + delta + 256) % 256;
                }
                last = next == 0 ? last : next;
            }
        }

        // Stores the set only when it was read without running out of data and its id is in range,
        // so a damaged one leaves an earlier set of the same id in place.
        void readSequenceSet(const std::vector<std::uint8_t>& rbsp, ParameterSets& sets)
        {
            Bits b { rbsp.data(), static_cast<int>(rbsp.size()) };
            const unsigned profile = b.get(8);
            b.get(16); // constraint flags, level
            const unsigned id = b.ue();
            SequenceInfo info;
            // These profiles have chroma, bit depth and scaling fields at this point. Skipping
            // them for the wrong profile, or missing them, would shift the fields that follow.
            switch (profile) {
            case 100:
            case 110:
            case 122:
            case 244:
            case 44:
            case 83:
            case 86:
            case 118:
            case 128:
            case 138:
            case 139:
            case 134:
            case 135: {
                const unsigned chroma = b.ue();
                if (chroma == 3)
                    info.separateColourPlanes = b.get(1) != 0;
                b.ue(); // bit depths
                b.ue();
                b.get(1);
                if (b.get(1)) { // seq_scaling_matrix_present_flag
                    // There are twelve lists for 4:4:4 (chroma 3) and eight otherwise; the first
                    // six have 16 entries, the others 64.
                    for (int i = 0; i < (chroma != 3 ? 8 : 12) && !b.over; ++i)
                        if (b.get(1))
                            skipScalingList(b, i < 6 ? 16 : 64);
                }
                break;
            }
            default:
                break;
            }
            const unsigned log2MaxFrameNumMinus4 = b.ue();
            // frame_num is 4 to 16 bits wide, so 12 is the largest value allowed here.
            if (log2MaxFrameNumMinus4 > 12)
                return;
            info.log2MaxFrameNum = static_cast<int>(log2MaxFrameNumMinus4) + 4;
            // The picture order fields are read only to get past them; types other than 0 and 1
            // have none.
            const unsigned pocType = b.ue();
            if (pocType == 0) {
                b.ue();
            } else if (pocType == 1) {
                b.get(1);
                b.se();
                b.se();
                const unsigned cycle = b.ue();
                for (unsigned i = 0; i < cycle && i < 256 && !b.over; ++i)
                    b.se();
            }
            b.ue(); // max_num_ref_frames
            b.get(1);
            b.ue(); // size
            b.ue();
            info.frameMbsOnly = b.get(1) != 0;
            if (b.over || id > 31)
                return;
            sets.sequences[static_cast<int>(id)] = info;
        }

        // Takes one unit, header byte first. Without `starts`, as for extradata, slices are passed
        // over and only parameter sets are stored.
        void readNal(
            const std::uint8_t* nal, int size, ParameterSets& sets, std::vector<PictureStart>* starts)
        {
            if (size < 2)
                return;
            const int type = nal[0] & 0x1f;
            if (type == 7) {
                readSequenceSet(unescape(nal + 1, size - 1, 1024), sets);
            } else if (type == 8) {
                // Two codes of at most 63 bits each fit into 16 bytes.
                const auto rbsp = unescape(nal + 1, size - 1, 16);
                Bits b { rbsp.data(), static_cast<int>(rbsp.size()) };
                const unsigned pps = b.ue();
                const unsigned sps = b.ue();
                if (!b.over && pps < 256 && sps < 32)
                    sets.pictureToSequence[static_cast<int>(pps)] = static_cast<int>(sps);
            } else if ((type == 1 || type == 5) && starts) {
                const auto rbsp = unescape(nal + 1, size - 1, 32);
                Bits b { rbsp.data(), static_cast<int>(rbsp.size()) };
                if (b.ue() != 0) // first_mb_in_slice: a later slice of a picture already started
                    return;
                PictureStart start;
                start.reference = (nal[0] >> 5) & 3;
                b.ue(); // slice_type
                // The slice names a picture set, which names the sequence set, and only that one
                // tells how wide frame_num is. Both must have been read before this slice.
                const auto pps = sets.pictureToSequence.find(static_cast<int>(b.ue()));
                const auto sps = pps == sets.pictureToSequence.end() ? sets.sequences.end()
                                                                     : sets.sequences.find(pps->second);
                if (sps == sets.sequences.end() || b.over) {
                    // Still reported, so the caller learns of the picture although its field data
                    // could not be read.
                    start.known = false;
                    starts->push_back(start);
                    return;
                }
                if (sps->second.separateColourPlanes)
                    b.get(2);
                start.frameNum = static_cast<int>(b.get(sps->second.log2MaxFrameNum));
                // The field flag is present only when the sequence allows fields, and the bottom
                // flag only after a set field flag.
                if (!sps->second.frameMbsOnly && b.get(1)) {
                    start.field = true;
                    start.bottom = b.get(1) != 0;
                }
                start.known = !b.over;
                starts->push_back(start);
            }
        }
    } // namespace

    void readExtradata(const std::uint8_t* data, int size, ParameterSets& sets)
    {
        // Data with start codes begins with a zero byte, so a leading 1 tells the two layouts
        // apart.
        if (size > 6 && data[0] == 1) { // avcC: counted lists of sequence and picture sets
            int pos = 5;
            for (int list = 0; list < 2 && pos < size; ++list) {
                // The sequence set count shares its byte with three other bits; the picture set
                // count has a byte to itself.
                int count = list == 0 ? data[pos] & 0x1f : data[pos];
                ++pos;
                while (count-- > 0 && pos + 2 <= size) {
                    const int len = (data[pos] << 8) | data[pos + 1];
                    pos += 2;
                    // Sets read before the damage are kept.
                    if (pos + len > size)
                        return;
                    readNal(data + pos, len, sets, nullptr);
                    pos += len;
                }
            }
            return;
        }
        forEachNal(data, size, 0, [&sets](const std::uint8_t* nal, int len) {
            readNal(nal, len, sets, nullptr);
            return false;
        });
    }

    std::vector<PictureStart> pictureStarts(
        const std::uint8_t* data, int size, int nalLengthSize, ParameterSets& sets)
    {
        std::vector<PictureStart> starts;
        // The visitor returns false so that the walk goes on to the end, as one packet can start
        // several pictures. A broken length ends it early, and the pictures found before that are
        // still returned.
        forEachNal(data, size, nalLengthSize, [&](const std::uint8_t* nal, int len) {
            readNal(nal, len, sets, &starts);
            return false;
        });
        return starts;
    }

    // Top field 5 then bottom field 5 gives FirstField and SecondField. Top field 5 then top field
    // 6 gives FirstField twice, the second time with `orphans` set.
    FieldPairing::Role FieldPairing::next(const PictureStart& picture, bool& orphans)
    {
        orphans = false;
        if (!picture.field || !picture.known) {
            orphans = m_open;
            m_open = false;
            return Role::Frame;
        }
        if (m_open && m_first.bottom != picture.bottom && m_first.frameNum == picture.frameNum) {
            // `m_open` and `m_first` stay as they are, so a later field can still complete the
            // first one.
            if (m_first.reference != picture.reference)
                return Role::Dropped;
            m_open = false;
            return Role::SecondField;
        }
        orphans = m_open;
        m_open = true;
        m_first = picture;
        return Role::FirstField;
    }

} // namespace h264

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
            // The increment runs from 0 to resolution - 1: 25 needs 5 bits, 30000 needs 15. A
            // resolution of 1 still takes one bit, and the 16-bit field keeps the result at 16 or
            // less.
            int bits = 1;
            while ((1u << bits) < resolution)
                ++bits;
            return bits;
        }
    } // namespace

    // Works from front to back, so a layer header in the packet sets the time width before the
    // pictures after it are read. A picture runs up to the next one's start code and the last to
    // the packet's end, so together they cover the whole packet.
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
                // Without the time width the coded flag cannot be located, and the picture stays
                // marked as coded.
                if (state.timeBits > 0) {
                    int guard = 0;
                    while (b.get(1) && !b.over && ++guard < 64) { } // modulo_time_base
                    b.get(1); // marker
                    b.get(state.timeBits);
                    b.get(1); // marker
                    // A header cut short counts as coded, so that it is not taken for a repeat of
                    // the picture before.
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
