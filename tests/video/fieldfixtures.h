// Interlaced test videos coded as field pictures: each frame travels as two pictures, its top field
// (the even lines) and then its bottom field (the odd lines). No local encoder writes them, so the
// elementary streams are written here bit by bit; every frame shows its own number as the 16 bars
// of the other numbered fixtures.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace rira::test {

// One field picture of the elementary stream (with the headers before it), in decode order.
struct FieldUnit {
    QByteArray data;
    int frame = 0; // the frame it belongs to, in display order
    bool bottom = false;
    bool key = false; // decoding can start here
};

// MPEG-2 video, Main profile, 30000/1001 frames a second: closed groups of `group` frames shown as
// I B B P B B P ... (the last frame of a group is an anchor), every picture a field picture. Every
// macroblock of I and B fields is intra coded with its DC coefficient only (so each 8x8 block is
// one flat colour). The first field of a P frame codes the macroblocks that differ from the
// previous anchor and skips the rest; the second field of an I or P frame is a P field that
// copies the first. `width` a multiple of 16, `height` of 32.
std::vector<FieldUnit> mpeg2FieldPictures(int frames, int width, int height, int group);

// H.264 Main profile, CAVLC, frame_mbs_only_flag 0 without macroblock-adaptive frame/field coding
// (PAFF), 30000/1001 frames a second: each group starts with an IDR I top field and a P bottom
// field, and continues with pairs of P fields; every other frame is no reference (nal_ref_idc 0).
// I fields code every macroblock as I_PCM; P fields code the macroblocks that differ from the
// last reference frame as I_PCM and skip the rest. Annex B byte stream with an access unit
// delimiter before each field.
std::vector<FieldUnit> h264FieldPictures(int frames, int width, int height, int group);

enum class FieldCodec { Mpeg2, H264 };

// Writes `fields` into the file `path` of container `format` ("mpegts", "vob"), each field a
// packet of its own with its own timestamps (a field period apart), as broadcast encoders and
// capture cards write them.
bool muxFields(const std::vector<FieldUnit>& fields, FieldCodec codec, int width, int height,
    const char* format, const QString& path);

} // namespace rira::test
