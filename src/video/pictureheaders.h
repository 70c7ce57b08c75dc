// Reading the few fields of coded pictures that the index needs, straight from the bytes of a
// packet: no decoding. Each reader looks only as far as it must and answers "unknown" on damage.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace rira {

// Recognises a packet again after a seek: its size and its first and last bytes.
std::uint64_t packetSignature(const std::uint8_t* data, int size);

// MPEG-1/2 picture coding type of the first picture header: 1 I, 2 P, 3 B; 0 when there is none.
int mpegPictureType(const std::uint8_t* data, int size);

// MPEG-2 picture_structure of each picture in the packet, in order: 1 top field, 2 bottom field,
// 3 frame (also for MPEG-1 pictures, which have no coding extension).
std::vector<int> mpegPictureStructures(const std::uint8_t* data, int size);

// H.263 picture coding type from the picture header at the start of the packet: 1 I, 2 P, 3 B
// (H.263+ pictures), 0 when unknown. AVI files often mark every H.263 picture as a keyframe.
int h263PictureType(const std::uint8_t* data, int size);

// Whether an H.264 access unit holds a slice that later pictures may refer to.
// `nalLengthSize` is 0 for start-code framing (transport streams), else 1 to 4 (MP4, Matroska).
bool h264IsReference(const std::uint8_t* data, int size, int nalLengthSize);

// H.264 pictures coded as fields (field_pic_flag 1: "PAFF", common in interlaced broadcast and
// camera recordings) travel as two access units a frame, one a field. The decoder joins the
// second field to the first and shows one frame; the index must count that frame once.
namespace h264 {
    // What a slice header needs from its sequence parameter set.
    struct SequenceInfo {
        int log2MaxFrameNum = 4;
        bool frameMbsOnly = true;
        bool separateColourPlanes = false;
    };

    // Parameter sets seen so far: sequence sets by id, and the sequence set of each picture set.
    struct ParameterSets {
        std::map<int, SequenceInfo> sequences;
        std::map<int, int> pictureToSequence;
    };

    // The start of a coded picture (a slice with first_mb_in_slice 0).
    struct PictureStart {
        bool field = false;
        bool bottom = false;
        int frameNum = 0;
        bool reference = false;
        bool known = true; // false when its parameter sets were not seen: taken for a frame
    };

    // Reads the parameter sets in the stream's extradata (avcC or start codes) into `sets`.
    void readExtradata(const std::uint8_t* data, int size, ParameterSets& sets);

    // The pictures that start in an access unit, reading the parameter sets it carries on the way.
    // `nalLengthSize` as for h264IsReference.
    std::vector<PictureStart> pictureStarts(
        const std::uint8_t* data, int size, int nalLengthSize, ParameterSets& sets);

    // Joins fields into frames in decode order the way the decoder does: a field is the second
    // of a frame when the picture before it is a first field of the other parity with the same
    // frame_num. A first field left without its second is not shown; a would-be second field whose
    // reference marking differs from its first is dropped.
    class FieldPairing {
    public:
        enum class Role {
            Frame, // a frame of its own
            FirstField, // a frame once its second field follows
            SecondField, // completes the frame of the first field before it
            Dropped, // not shown, and leaves the first field before it waiting
        };
        // The role of the next picture; `orphans` is set when it leaves the first field before it
        // without its second.
        Role next(const PictureStart& picture, bool& orphans);
        bool waiting() const { return m_open; } // a first field still waits for its second

    private:
        bool m_open = false;
        PictureStart m_first;
    };
} // namespace h264

// MPEG-4 Part 2 (DivX, Xvid, the ffmpeg mpeg4 encoder): the video object planes (pictures) of one
// packet. A packet of a "packed" stream holds two of them: an anchor and the B picture shown
// before it.
namespace mpeg4 {
    enum VopType { I = 0, P = 1, B = 2, S = 3 };

    struct Vop {
        int offset = 0; // where its bytes start in the packet (headers before the first count with it)
        int size = 0;
        int type = I;
        // A picture that is not coded repeats the one before it; the placeholder of a packed
        // stream is one as well.
        bool coded = true;
    };

    // Bits of the time increment in each picture header, taken from the video object layer
    // header (start codes 0x120-0x12F); `timeBits` keeps it between packets. -1 until known.
    struct StreamState {
        int timeBits = -1;
    };

    // Reads the object layer header found in `data` (a packet or the stream's extradata) into
    // `state`, then lists the pictures.
    std::vector<Vop> splitVops(const std::uint8_t* data, int size, StreamState& state);
} // namespace mpeg4

} // namespace rira
