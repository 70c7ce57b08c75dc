#include "fieldfixtures.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace rira::test {

namespace {

    // Writes bits most significant first.
    class BitWriter {
    public:
        void put(std::uint32_t value, int bits)
        {
            for (int i = bits - 1; i >= 0; --i)
                bit((value >> i) & 1);
        }
        // A code given as its digits, "0011".
        void code(const char* digits)
        {
            for (; *digits; ++digits)
                bit(*digits == '1');
        }
        // Exp-Golomb codes of H.264.
        void ue(std::uint32_t value)
        {
            const std::uint32_t v = value + 1;
            int bits = 0;
            while ((v >> bits) > 1)
                ++bits;
            put(0, bits);
            put(v, bits + 1);
        }
        void se(int value) { ue(value > 0 ? 2 * value - 1 : -2 * value); }
        bool aligned() const { return m_count == 0; }
        void alignWithZeros()
        {
            while (m_count)
                bit(false);
        }
        // rbsp_trailing_bits of H.264: a one, then zeros to the byte.
        void trailingBits()
        {
            bit(true);
            alignWithZeros();
        }
        void startCode(std::uint8_t code)
        {
            alignWithZeros();
            m_bytes.append("\0\0\1", 3);
            m_bytes.append(static_cast<char>(code));
        }
        const QByteArray& bytes() const { return m_bytes; }

    private:
        void bit(bool b)
        {
            m_byte = static_cast<std::uint8_t>((m_byte << 1) | (b ? 1 : 0));
            if (++m_count == 8) {
                m_bytes.append(static_cast<char>(m_byte));
                m_byte = 0;
                m_count = 0;
            }
        }
        QByteArray m_bytes;
        std::uint8_t m_byte = 0;
        int m_count = 0;
    };

    constexpr int kDark = 16;
    constexpr int kLit = 235;
    constexpr int kNeutralChroma = 128;

    // The luma of frame `n` at column x: bar k (a sixteenth of the width) lit when bit k is set.
    int patternAt(int n, int x, int width)
    {
        const int bar = x * 16 / width;
        return (n >> bar) & 1 ? kLit : kDark;
    }

    // Whether macroblock column `mbx` shows something else in frames a and b.
    bool columnDiffers(int a, int b, int mbx, int width)
    {
        for (int x = mbx * 16; x < mbx * 16 + 16; ++x)
            if (patternAt(a, x, width) != patternAt(b, x, width))
                return true;
        return false;
    }

    // ---- MPEG-2 ----

    enum Mpeg2Type { kI = 1, kP = 2, kB = 3 };
    enum Structure { kTopField = 1, kBottomField = 2 };

    const char* const kAddressIncrement[] = { "", "1", "011", "010", "0011", "0010", "00011", "00010",
        "0000111", "0000110", "00001011", "00001010", "00001001", "00001000", "00000111", "00000110",
        "0000010111", "0000010110", "0000010101", "0000010100", "0000010011", "0000010010", "00000100011",
        "00000100010", "00000100001", "00000100000", "00000011111", "00000011110", "00000011101",
        "00000011100", "00000011011", "00000011010", "00000011001", "00000011000" };
    const char* const kDcSizeLuma[] = { "100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110",
        "11111110", "111111110", "111111111" };
    const char* const kDcSizeChroma[] = { "00", "01", "10", "110", "1110", "11110", "111110", "1111110",
        "11111110", "111111110", "1111111110", "1111111111" };

    void addressIncrement(BitWriter& w, int increment)
    {
        while (increment > 33) {
            w.code("00000001000"); // escape: 33 more
            increment -= 33;
        }
        w.code(kAddressIncrement[increment]);
    }

    // An intra block with only its DC coefficient: dct_dc_size, the differential, end of block.
    void dcBlock(BitWriter& w, int value, int& predictor, bool luma)
    {
        const int diff = value - predictor;
        predictor = value;
        int size = 0;
        while ((std::abs(diff) >> size) > 0)
            ++size;
        w.code(luma ? kDcSizeLuma[size] : kDcSizeChroma[size]);
        if (size > 0)
            w.put(static_cast<std::uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
        w.code("10"); // end of block (first table of AC coefficients)
    }

    struct Mpeg2Picture {
        int frame = 0; // the frame shown
        int type = kI;
        int temporalReference = 0;
        int reference = -1; // the anchor frame P fields skip from, -1 none
    };

    void mpeg2Field(BitWriter& w, const Mpeg2Picture& pic, Structure structure, int width, int height)
    {
        // The second field of an anchor frame copies the first (same picture, other lines):
        // "motion compensated, not coded" from the top field with a zero vector.
        const bool copyTop = pic.type != kB && structure == kBottomField;
        const int type = copyTop ? kP : pic.type;
        w.startCode(0x00); // picture header
        w.put(static_cast<std::uint32_t>(pic.temporalReference), 10);
        w.put(static_cast<std::uint32_t>(type), 3);
        w.put(0xFFFF, 16); // vbv_delay: variable rate
        if (type == kP || type == kB)
            w.code("0111"); // full_pel_forward_vector, forward_f_code (7 in MPEG-2)
        if (type == kB)
            w.code("0111");
        w.put(0, 1); // extra_bit_picture
        w.startCode(0xB5); // picture coding extension
        w.put(8, 4);
        const std::uint32_t forward = type == kI ? 15 : 1;
        const std::uint32_t backward = type == kB ? 1 : 15;
        w.put(forward, 4);
        w.put(forward, 4);
        w.put(backward, 4);
        w.put(backward, 4);
        w.put(0, 2); // intra_dc_precision: 8 bits
        w.put(structure, 2);
        w.put(0, 1); // top_field_first (0 in field pictures)
        w.put(0, 1); // frame_pred_frame_dct (0 in field pictures)
        w.put(0, 1); // concealment_motion_vectors
        w.put(0, 1); // q_scale_type
        w.put(0, 1); // intra_vlc_format
        w.put(0, 1); // alternate_scan
        w.put(0, 1); // repeat_first_field
        w.put(0, 1); // chroma_420_type
        w.put(0, 1); // progressive_frame
        w.put(0, 1); // composite_display_flag

        const int mbWidth = width / 16;
        const int mbRows = height / 32; // of the field
        for (int row = 0; row < mbRows; ++row) {
            w.startCode(static_cast<std::uint8_t>(row + 1));
            w.put(8, 5); // quantiser_scale_code
            w.put(0, 1); // extra_bit_slice
            int dcY = 128;
            int dcCb = 128;
            int dcCr = 128;
            int lastCoded = -1;
            for (int mbx = 0; mbx < mbWidth; ++mbx) {
                const bool edge = mbx == 0 || mbx == mbWidth - 1; // never skipped
                bool intra = type == kI || type == kB;
                bool copy = copyTop;
                if (type == kP && !copyTop) {
                    intra = columnDiffers(pic.frame, pic.reference, mbx, width);
                    if (!intra && !edge) {
                        dcY = dcCb = dcCr = 128; // a skipped macroblock resets the DC predictors
                        continue;
                    }
                    copy = !intra;
                }
                addressIncrement(w, mbx - lastCoded);
                lastCoded = mbx;
                if (copy) {
                    w.code("001"); // motion compensated, not coded
                    w.code("01"); // field_motion_type: field
                    // motion_vertical_field_select: the top field, of this frame for a second field
                    // (the field just decoded) or of the previous anchor (the same parity)
                    w.put(0, 1);
                    w.code("1"); // motion_code 0, horizontal
                    w.code("1"); // and vertical
                    dcY = dcCb = dcCr = 128;
                    continue;
                }
                w.code(type == kI ? "1" : "00011"); // intra
                for (int block = 0; block < 4; ++block) {
                    const int x = mbx * 16 + (block & 1) * 8 + 4;
                    dcBlock(w, patternAt(pic.frame, x, width), dcY, true);
                }
                dcBlock(w, kNeutralChroma, dcCb, false);
                dcBlock(w, kNeutralChroma, dcCr, false);
            }
        }
    }

} // namespace

std::vector<FieldUnit> mpeg2FieldPictures(int frames, int width, int height, int group)
{
    std::vector<FieldUnit> units;
    for (int first = 0; first < frames; first += group) {
        const int count = std::min(group, frames - first);
        BitWriter w;
        w.startCode(0xB3); // sequence header, before every group so that decoding can start there
        w.put(static_cast<std::uint32_t>(width), 12);
        w.put(static_cast<std::uint32_t>(height), 12);
        w.put(1, 4); // square samples
        w.put(4, 4); // 30000/1001
        w.put(20000, 18); // bit rate, 400 bit/s units
        w.put(1, 1);
        w.put(112, 10); // vbv_buffer_size
        w.put(0, 1); // constrained_parameters_flag
        w.put(0, 1); // load_intra_quantiser_matrix
        w.put(0, 1); // load_non_intra_quantiser_matrix
        w.startCode(0xB5); // sequence extension
        w.put(1, 4);
        w.put(0x48, 8); // Main profile, Main level
        w.put(0, 1); // progressive_sequence: interlaced
        w.put(1, 2); // 4:2:0
        w.put(0, 2);
        w.put(0, 2);
        w.put(0, 12);
        w.put(1, 1);
        w.put(0, 8);
        w.put(0, 1); // low_delay
        w.put(0, 2);
        w.put(0, 5);
        w.startCode(0xB8); // group of pictures
        const int seconds = first / 30;
        w.put(0, 1); // drop_frame_flag
        w.put(static_cast<std::uint32_t>(seconds / 3600), 5);
        w.put(static_cast<std::uint32_t>(seconds / 60 % 60), 6);
        w.put(1, 1);
        w.put(static_cast<std::uint32_t>(seconds % 60), 6);
        w.put(static_cast<std::uint32_t>(first % 30), 6);
        w.put(1, 1); // closed_gop
        w.put(0, 1); // broken_link

        // Shown as I B B P B B P ..., the last frame of the group an anchor; coded anchor first,
        // then the B frames shown before it.
        auto typeOf = [count](int k) { return k == 0 ? kI : (k % 3 == 0 || k == count - 1) ? kP : kB; };
        int lastAnchor = -1;
        for (int k = 0; k < count; ++k) {
            if (typeOf(k) == kB)
                continue;
            std::vector<Mpeg2Picture> coded;
            coded.push_back({ first + k, typeOf(k), k, lastAnchor < 0 ? -1 : first + lastAnchor });
            for (int b = lastAnchor + 1; b < k; ++b)
                coded.push_back({ first + b, kB, b, -1 });
            lastAnchor = k;
            for (const Mpeg2Picture& pic : coded) {
                for (const Structure field : { kTopField, kBottomField }) {
                    mpeg2Field(w, pic, field, width, height);
                    w.alignWithZeros();
                    units.push_back({ w.bytes(), pic.frame, field == kBottomField,
                        pic.type == kI && field == kTopField });
                    w = BitWriter();
                }
            }
        }
    }
    if (!units.empty())
        units.back().data.append("\0\0\1\xB7", 4); // sequence end
    return units;
}

namespace {

    // ---- H.264 ----

    // A NAL unit from its RBSP: start code, header, and emulation prevention bytes.
    void nalUnit(QByteArray& out, int refIdc, int type, const QByteArray& rbsp)
    {
        out.append("\0\0\0\1", 4);
        out.append(static_cast<char>((refIdc << 5) | type));
        int zeros = 0;
        for (const char c : rbsp) {
            const auto b = static_cast<std::uint8_t>(c);
            if (zeros >= 2 && b <= 3) {
                out.append('\3');
                zeros = 0;
            }
            out.append(c);
            zeros = b == 0 ? zeros + 1 : 0;
        }
    }

    constexpr int kLog2MaxFrameNum = 8;

    QByteArray sequenceParameterSet(int width, int height)
    {
        BitWriter w;
        w.put(77, 8); // Main profile
        w.put(0, 8);
        w.put(30, 8); // level 3
        w.ue(0); // seq_parameter_set_id
        w.ue(kLog2MaxFrameNum - 4);
        w.ue(2); // pic_order_cnt_type: from frame_num, no reordering
        w.ue(1); // max_num_ref_frames
        w.put(0, 1); // gaps_in_frame_num_value_allowed_flag
        w.ue(static_cast<std::uint32_t>(width / 16 - 1));
        w.ue(static_cast<std::uint32_t>(height / 32 - 1)); // map units are field macroblock rows
        w.put(0, 1); // frame_mbs_only_flag: fields
        w.put(0, 1); // mb_adaptive_frame_field_flag
        w.put(1, 1); // direct_8x8_inference_flag
        w.put(0, 1); // frame_cropping_flag
        w.put(1, 1); // vui_parameters_present_flag
        w.put(0, 4); // aspect ratio, overscan, video signal type, chroma location
        w.put(1, 1); // timing_info_present_flag
        w.put(1001, 32); // num_units_in_tick
        w.put(60000, 32); // time_scale: two ticks a frame
        w.put(1, 1); // fixed_frame_rate_flag
        w.put(0, 4); // no HRD, pic_struct_present_flag, bitstream_restriction_flag
        w.trailingBits();
        return w.bytes();
    }

    QByteArray pictureParameterSet()
    {
        BitWriter w;
        w.ue(0);
        w.ue(0);
        w.put(0, 1); // CAVLC
        w.put(0, 1); // bottom_field_pic_order_in_frame_present_flag
        w.ue(0); // one slice group
        w.ue(0); // num_ref_idx_l0_default_active_minus1
        w.ue(0);
        w.put(0, 1); // weighted_pred_flag
        w.put(0, 2);
        w.se(0); // pic_init_qp_minus26
        w.se(0);
        w.se(0); // chroma_qp_index_offset
        w.put(1, 1); // deblocking_filter_control_present_flag
        w.put(0, 1);
        w.put(0, 1);
        w.trailingBits();
        return w.bytes();
    }

    void pcmMacroblock(BitWriter& w, int frame, int mbx, int width)
    {
        w.alignWithZeros(); // pcm_alignment_zero_bit
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                w.put(static_cast<std::uint32_t>(patternAt(frame, mbx * 16 + x, width)), 8);
        for (int i = 0; i < 2 * 64; ++i)
            w.put(kNeutralChroma, 8);
    }

    QByteArray h264Field(int frame, int frameNum, bool idr, int idrId, bool bottom, bool intra, int reference,
        int width, int height, bool isReference = true)
    {
        BitWriter w;
        w.ue(0); // first_mb_in_slice
        w.ue(intra ? 2 : 0); // slice_type I or P
        w.ue(0); // pic_parameter_set_id
        w.put(static_cast<std::uint32_t>(frameNum), kLog2MaxFrameNum);
        w.put(1, 1); // field_pic_flag
        w.put(bottom ? 1 : 0, 1); // bottom_field_flag
        if (idr)
            w.ue(static_cast<std::uint32_t>(idrId));
        if (!intra) {
            w.put(0, 1); // num_ref_idx_active_override_flag
            w.put(0, 1); // ref_pic_list_modification_flag_l0
        }
        if (idr)
            w.put(0, 2); // no_output_of_prior_pics_flag, long_term_reference_flag
        else if (isReference)
            w.put(0, 1); // adaptive_ref_pic_marking_mode_flag
        w.se(0); // slice_qp_delta
        w.ue(1); // disable_deblocking_filter_idc: off, so I_PCM samples stay as written
        const int mbWidth = width / 16;
        const int mbCount = mbWidth * (height / 32);
        int skipped = 0;
        for (int mb = 0; mb < mbCount; ++mb) {
            const int mbx = mb % mbWidth;
            if (intra) {
                w.ue(25); // I_PCM
                pcmMacroblock(w, frame, mbx, width);
                continue;
            }
            if (reference < 0 || !columnDiffers(frame, reference, mbx, width)) {
                ++skipped;
                continue;
            }
            w.ue(static_cast<std::uint32_t>(skipped)); // mb_skip_run
            skipped = 0;
            w.ue(5 + 25); // I_PCM in a P slice
            pcmMacroblock(w, frame, mbx, width);
        }
        if (skipped > 0)
            w.ue(static_cast<std::uint32_t>(skipped));
        w.trailingBits();
        return w.bytes();
    }

    QByteArray accessUnitDelimiter(bool intraOnly)
    {
        BitWriter w;
        w.put(intraOnly ? 0 : 1, 3); // primary_pic_type: I, or I and P
        w.trailingBits();
        return w.bytes();
    }

} // namespace

std::vector<FieldUnit> h264FieldPictures(int frames, int width, int height, int group)
{
    std::vector<FieldUnit> units;
    const QByteArray sps = sequenceParameterSet(width, height);
    const QByteArray pps = pictureParameterSet();
    int idrId = 0;
    int lastReference = -1; // the last frame that later ones may refer to
    int referenceFrameNum = 0;
    for (int n = 0; n < frames; ++n) {
        const int k = n % group;
        const bool idr = k == 0;
        // Every other frame is a reference; the frames between are not (nal_ref_idc 0), so that
        // nothing refers to them and a reader may leave them undecoded.
        const bool reference = k % 2 == 0;
        const int refIdc = reference ? 3 : 0;
        const int frameNum = idr ? 0 : (referenceFrameNum + 1) % 256;
        // The P fields of a frame refer to a field of the last reference frame, or (the second
        // field of a reference frame) to the first field of their own frame. Coding the
        // macroblocks that differ from the last reference frame gives the same picture either way;
        // the second field of an IDR frame refers to the first and codes nothing.
        const int codedAgainst = idr ? -1 : lastReference;
        QByteArray top;
        nalUnit(top, 0, 9, accessUnitDelimiter(idr));
        if (idr) {
            nalUnit(top, 3, 7, sps);
            nalUnit(top, 3, 8, pps);
        }
        nalUnit(top, refIdc, idr ? 5 : 1,
            h264Field(n, frameNum, idr, idrId, false, idr, codedAgainst, width, height, reference));
        units.push_back({ top, n, false, idr });
        QByteArray bottom;
        nalUnit(bottom, 0, 9, accessUnitDelimiter(false));
        nalUnit(bottom, refIdc, 1,
            h264Field(n, frameNum, false, 0, true, false, codedAgainst, width, height, reference));
        units.push_back({ bottom, n, true, false });
        if (idr)
            idrId ^= 1;
        if (reference) {
            lastReference = n;
            referenceFrameNum = frameNum;
        }
    }
    return units;
}

bool muxFields(const std::vector<FieldUnit>& fields, FieldCodec codec, int width, int height,
    const char* format, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, format, name.constData()) < 0)
        return false;
    AVStream* st = avformat_new_stream(oc, nullptr);
    bool ok = st != nullptr;
    if (ok) {
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        st->codecpar->codec_id = codec == FieldCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG2VIDEO;
        st->codecpar->width = width;
        st->codecpar->height = height;
        st->codecpar->field_order = AV_FIELD_TT;
        st->time_base = { 1001, 60000 }; // a field period
        st->avg_frame_rate = { 30000, 1001 };
        ok = avio_open(&oc->pb, name.constData(), AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(oc, nullptr) >= 0;
    }
    // MPEG-2 frames are shown one frame after they are decoded (B frames come after their anchor).
    const int delay = codec == FieldCodec::Mpeg2 ? 2 : 0;
    AVPacket* pkt = av_packet_alloc();
    for (std::size_t i = 0; ok && i < fields.size(); ++i) {
        const FieldUnit& f = fields[i];
        ok = av_new_packet(pkt, static_cast<int>(f.data.size())) >= 0;
        if (!ok)
            break;
        std::memcpy(pkt->data, f.data.constData(), f.data.size());
        pkt->dts = av_rescale_q(static_cast<std::int64_t>(i), { 1001, 60000 }, st->time_base);
        pkt->pts = av_rescale_q(2 * f.frame + (f.bottom ? 1 : 0) + delay, { 1001, 60000 }, st->time_base);
        pkt->duration = av_rescale_q(1, { 1001, 60000 }, st->time_base);
        pkt->flags = f.key ? AV_PKT_FLAG_KEY : 0;
        ok = av_write_frame(oc, pkt) >= 0;
        av_packet_unref(pkt);
    }
    if (ok)
        ok = av_write_trailer(oc) >= 0;
    av_packet_free(&pkt);
    if (oc)
        avio_closep(&oc->pb);
    avformat_free_context(oc);
    return ok;
}

} // namespace rira::test
