// The header readers behind the index: H.264 field pictures and their pairing into frames, MPEG-2
// picture structures; damaged bytes give "unknown", never a crash.
#include "fieldfixtures.h"
#include "video/pictureheaders.h"

#include <gtest/gtest.h>

#include <random>

using namespace rira;
using namespace rira::test;

namespace {

// The pointer borrows the array's own storage, so the array must outlive it and stay unchanged
// while a reader uses it.
const std::uint8_t* bytes(const QByteArray& data)
{
    return reinterpret_cast<const std::uint8_t*>(data.constData());
}

TEST(H264Headers, readsFieldParityAndFrameNumberOfEachField)
{
    const auto fields = h264FieldPictures(4, 64, 32, 30);
    ASSERT_EQ(fields.size(), 8u);
    // Kept outside the loop so that what the first field fills in is still there for the other
    // seven.
    h264::ParameterSets sets; // read from the first field, which carries them
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto starts = h264::pictureStarts(bytes(fields[i].data), int(fields[i].data.size()), 0, sets);
        ASSERT_EQ(starts.size(), 1u) << "field " << i;
        EXPECT_TRUE(starts[0].known);
        EXPECT_TRUE(starts[0].field);
        EXPECT_EQ(starts[0].bottom, fields[i].bottom) << "field " << i;
        // Frames 0 and 2 are references; frame_num counts reference frames.
        const int frame = fields[i].frame;
        EXPECT_EQ(starts[0].reference, frame % 2 == 0) << "field " << i;
        // Frames 0, 1, 2, 3 give 0, 1, 1, 2: frame 1 is no reference, so frame 2 repeats its
        // number.
        EXPECT_EQ(starts[0].frameNum, (frame + 1) / 2) << "field " << i;
    }
}

TEST(H264Headers, slicesWithoutTheirParameterSetsAreUnknown)
{
    const auto fields = h264FieldPictures(2, 64, 32, 30);
    // The second field is read alone with empty sets. Its picture is still found and counted, but
    // its header cannot be interpreted.
    h264::ParameterSets none;
    const auto starts = h264::pictureStarts(bytes(fields[1].data), int(fields[1].data.size()), 0, none);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_FALSE(starts[0].known);
}

// The three vectors run in parallel, one entry per picture. The test indexes all of them by the
// length of `pictures`, so a shorter `roles` or `orphans` would be read past its end.
struct PairingCase {
    const char* name;
    std::vector<h264::PictureStart> pictures;
    std::vector<h264::FieldPairing::Role> roles;
    // True where the picture leaves an earlier first field without its partner.
    std::vector<bool> orphans;
};

class FieldPairingTable : public ::testing::TestWithParam<PairingCase> { };

TEST_P(FieldPairingTable, pairsFieldsAsTheDecoderDoes)
{
    // One pairing serves the whole case, because each answer depends on the field left open by the
    // pictures before it.
    h264::FieldPairing pairing;
    const PairingCase& c = GetParam();
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
        // Starts as true so that a call which fails to write its answer shows up wherever false is
        // expected.
        bool orphans = true;
        EXPECT_EQ(pairing.next(c.pictures[i], orphans), c.roles[i]) << "picture " << i;
        EXPECT_EQ(orphans, c.orphans[i]) << "picture " << i;
    }
}

using Role = h264::FieldPairing::Role;
// The initialisers go by position: field, bottom, frame number, reference, known.
constexpr h264::PictureStart top(int frameNum, bool reference = true)
{
    return { true, false, frameNum, reference, true };
}
constexpr h264::PictureStart bottom(int frameNum, bool reference = true)
{
    return { true, true, frameNum, reference, true };
}
constexpr h264::PictureStart frame(int frameNum)
{
    return { false, false, frameNum, true, true };
}

// In "other_frame_num", bottom(1) cannot complete top(0), so it opens a new frame and orphans
// top(0); top(2) then does the same to bottom(1). In "reference_marking_differs" the dropped field
// reports no orphan; the open bottom(5) is reported only when the next field begins a frame. The
// last argument names each test after its case, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FieldPairingTable,
    ::testing::Values(PairingCase { "top_then_bottom", { top(0), bottom(0), top(1), bottom(1) },
                          { Role::FirstField, Role::SecondField, Role::FirstField, Role::SecondField },
                          { false, false, false, false } },
        PairingCase { "bottom_first", { bottom(3), top(3) }, { Role::FirstField, Role::SecondField },
            { false, false } },
        PairingCase { "frames_between_fields", { frame(0), top(1), bottom(1), frame(2) },
            { Role::Frame, Role::FirstField, Role::SecondField, Role::Frame },
            { false, false, false, false } },
        PairingCase { "same_parity_twice", { top(0), top(1), bottom(1) },
            { Role::FirstField, Role::FirstField, Role::SecondField }, { false, true, false } },
        PairingCase { "other_frame_num", { top(0), bottom(1), top(2) },
            { Role::FirstField, Role::FirstField, Role::FirstField }, { false, true, true } },
        PairingCase { "reference_marking_differs", { bottom(5, false), top(5, true), bottom(5, true) },
            { Role::FirstField, Role::Dropped, Role::FirstField }, { false, false, true } },
        PairingCase { "a_frame_after_a_lone_field", { top(0), frame(1) }, { Role::FirstField, Role::Frame },
            { false, true } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MpegHeaders, readsThePictureStructureOfEachPicture)
{
    const auto fields = mpeg2FieldPictures(3, 64, 32, 15);
    ASSERT_EQ(fields.size(), 6u);
    for (const FieldUnit& f : fields) {
        const auto structures = mpegPictureStructures(bytes(f.data), int(f.data.size()));
        ASSERT_EQ(structures.size(), 1u);
        // MPEG-2 codes the picture structure as 1 for a top field, 2 for a bottom field and 3 for
        // a whole frame.
        EXPECT_EQ(structures[0], f.bottom ? 2 : 1);
    }
    // Two pictures in one buffer must give two entries, in stream order.
    const QByteArray both = fields[0].data + fields[1].data;
    EXPECT_EQ(mpegPictureStructures(bytes(both), int(both.size())), (std::vector<int> { 1, 2 }));
    // The length is passed explicitly because the literal starts with a zero byte and would
    // otherwise be taken as empty.
    const QByteArray mpeg1Picture("\0\0\1\0\0\x0f\xff\xf8", 8); // a picture header, no extension
    EXPECT_EQ(mpegPictureStructures(bytes(mpeg1Picture), int(mpeg1Picture.size())), (std::vector<int> { 3 }));
}

// Writes H.264 header fields most significant bit first.
class BitWriter {
public:
    // Writes the low `count` bits of `value`; a count of 0 writes nothing, which ue(0) relies on.
    void bits(std::uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    // Exp-Golomb: value + 1 in binary, preceded by one zero for each bit after its first. For 5,
    // coded is 6 (110) and length is 2, giving 00110; for 0 it is a single 1.
    void ue(std::uint64_t value)
    {
        const std::uint64_t coded = value + 1;
        int length = 0;
        while ((coded >> length) > 1)
            ++length;
        bits(0, length);
        bits(coded, length + 1);
    }
    // Maps signed values to unsigned codes: 0, 1, -1, 2, -2 become 0, 1, 2, 3, 4. The 64-bit type
    // keeps the doubling of 2147483647 from overflowing.
    void se(std::int64_t value) { ue(value > 0 ? std::uint64_t(2 * value - 1) : std::uint64_t(-2 * value)); }
    // A NAL unit with start code: stop bit, then emulation prevention bytes where the payload
    // would read as a start code.
    QByteArray nal(std::uint8_t header)
    {
        // This alters the stored bits, so a writer makes one unit only; a second call would append
        // another stop bit.
        bit(1);
        while (m_count % 8 != 0)
            bit(0);
        QByteArray out("\0\0\0\1", 4);
        out += char(header);
        int zeros = 0;
        for (const char c : m_bytes) {
            // Payload 0 0 1 goes out as 0 0 3 1. The inserted 3 breaks the run, so counting
            // restarts with the current byte: 0 0 0 becomes 0 0 3 0 with one zero counted.
            if (zeros >= 2 && std::uint8_t(c) <= 3) {
                out += char(3);
                zeros = 0;
            }
            out += c;
            zeros = c == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    void bit(unsigned b)
    {
        // A new zero byte is begun every eight bits, so only ones need setting; the third bit of a
        // byte sets 0x20.
        if (m_count % 8 == 0)
            m_bytes += char(0);
        if (b)
            m_bytes[m_bytes.size() - 1] = char(m_bytes.back() | (0x80 >> (m_count % 8)));
        ++m_count;
    }
    QByteArray m_bytes;
    // Counts bits, not bytes.
    int m_count = 0;
};

// A High-profile sequence set whose first scaling list starts with the step `delta`, and whose
// frame_num is 9 bits long.
QByteArray sequenceSetWithScalingStep(std::int64_t delta)
{
    BitWriter w;
    w.bits(100, 8); // profile: High, which may carry scaling lists
    w.bits(0, 8);
    w.bits(30, 8);
    w.ue(0); // id
    w.ue(1); // 4:2:0
    w.ue(0); // bit depths
    w.ue(0);
    w.bits(0, 1);
    w.bits(1, 1); // scaling matrix present
    w.bits(1, 1); // the first list present...
    w.se(delta); // ... starting with this step
    // A list of 16 values starts from 8, and a zero step repeats the last value: -5 gives 3
    // throughout. A step of -8 would reach 0, which ends the list early, and these zeros would
    // then be read as later fields.
    for (int j = 1; j < 16; ++j)
        w.se(0);
    w.bits(0, 7); // the other lists absent
    // Comes after the lists, so reading 5 + 4 = 9 here shows that the reader consumed them
    // exactly.
    w.ue(5); // log2_max_frame_num - 4
    w.ue(2); // picture order count type 2
    w.ue(1); // reference frames
    w.bits(0, 1);
    // Both sizes are coded less one: 4 by 2 macroblocks, or 64 by 32 pixels.
    w.ue(3); // size in macroblocks
    w.ue(1);
    w.bits(1, 1); // frame_mbs_only
    return w.nal(0x67);
}

TEST(H264Headers, scalingListStepsOutOfRangeAreDamageNotArithmetic)
{
    struct Case {
        std::int64_t delta;
        bool read;
    };
    // The largest codes an Exp-Golomb field can carry, both signs, would overflow the sum of steps.
    for (const Case c : { Case { -5, true }, Case { 127, true }, Case { -128, true }, Case { 128, false },
             Case { 2147483647, false }, Case { -2147483647, false } }) {
        const QByteArray sps = sequenceSetWithScalingStep(c.delta);
        h264::ParameterSets sets;
        h264::readExtradata(bytes(sps), int(sps.size()), sets);
        EXPECT_EQ(sets.sequences.count(0), c.read ? 1u : 0u) << "step " << c.delta;
        // The count is checked again because indexing a missing id would insert an empty set.
        if (c.read && sets.sequences.count(0)) {
            EXPECT_EQ(sets.sequences[0].log2MaxFrameNum, 9) << "step " << c.delta;
        }
    }
}

// No result is checked; the test passes if every call returns.
TEST(Headers, damagedOrCutBytesAreReadWithoutFault)
{
    const auto h264 = h264FieldPictures(2, 64, 32, 30);
    const auto mpeg2 = mpeg2FieldPictures(2, 64, 32, 15);
    // The fixed seed repeats the same damage on every run, so a failure can be reproduced.
    std::mt19937 random(5);
    // Each sample goes through both codecs' readers, so each also meets the other's format.
    for (const QByteArray& whole : { h264[0].data, h264[1].data, mpeg2[0].data }) {
        // Starts at 0 so that empty input is covered too.
        for (int cut = 0; cut <= whole.size(); cut += 3) {
            QByteArray data = whole.left(cut);
            // The empty check also keeps the modulo below from dividing by zero.
            for (int k = 0; k < 3 && !data.isEmpty(); ++k)
                data[int(random() % data.size())] = char(random());
            // Fresh for each cut, so sets read from an earlier, longer or shorter piece cannot
            // affect this one.
            h264::ParameterSets sets;
            h264::readExtradata(bytes(data), int(data.size()), sets);
            h264::pictureStarts(bytes(data), int(data.size()), 0, sets);
            h264::pictureStarts(bytes(data), int(data.size()), 4, sets);
            mpegPictureStructures(bytes(data), int(data.size()));
        }
    }
}

} // namespace
