// Reading the few fields of coded pictures that the index needs, straight from the bytes of a
// packet: no decoding. Each reader looks only as far as it must and answers "unknown" on damage.
#pragma once

#include <cstdint>
#include <vector>

namespace rira {

// Recognises a packet again after a seek: its size and its first and last bytes.
std::uint64_t packetSignature(const std::uint8_t* data, int size);

// MPEG-1/2 picture coding type of the first picture header: 1 I, 2 P, 3 B; 0 when there is none.
int mpegPictureType(const std::uint8_t* data, int size);

// H.263 picture coding type from the picture header at the start of the packet: 1 I, 2 P, 3 B
// (H.263+ pictures), 0 when unknown. AVI files often mark every H.263 picture as a keyframe.
int h263PictureType(const std::uint8_t* data, int size);

// Whether an H.264 access unit holds a slice that later pictures may refer to.
// `nalLengthSize` is 0 for start-code framing (transport streams), else 1 to 4 (MP4, Matroska).
bool h264IsReference(const std::uint8_t* data, int size, int nalLengthSize);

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
