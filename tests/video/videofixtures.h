// Test videos whose every frame shows its own number as 16 bars (bar k lit when bit k of the
// frame number is set), made with the ffmpeg command, and the reader of that pattern.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <ostream>

class QTemporaryDir;

// Names a QString test parameter in test output.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

namespace rira::test {

// The temporary folder this test program makes its videos in (made once, removed at exit).
QTemporaryDir& fixtureDir();

enum class VideoKind {
    Mpeg1Program, // MPEG-1 video in an MPEG program stream (.mpg)
    Mpeg2Program, // MPEG-2 with open groups and B pictures in a program stream (.mpg)
    Mpeg2Transport, // MPEG-2 in a transport stream (.ts)
    H264Mp4, // H.264 with B pictures and groups of 250 in MP4
    Mpeg2LateStart, // MPEG-2 transport stream whose first timestamp is 10 s
    Mpeg2Grainy, // MPEG-2 program stream with film grain: pictures start mid-way through packets
    Mpeg4Avi, // MPEG-4 Part 2 (ASP) with B pictures in AVI, one picture a chunk
    Mpeg4AviPacked, // the same, DivX/Xvid "packed": an anchor and a B picture in one chunk, placeholders
    Mpeg4AviNoB, // MPEG-4 Part 2 without B pictures in AVI
    H263Avi, // H.263 in AVI (352x288: H.263 knows only a few picture sizes)
    MsMpeg4v2Avi, // Microsoft MPEG-4 version 2 in AVI
    MsMpeg4v3Avi, // Microsoft MPEG-4 version 3 (DivX 3) in AVI
    H264Transport, // H.264 with B pictures and groups of 50 in a transport stream
    // Interlaced, every frame coded as two field pictures (each field a packet of its own), at
    // 256x96 whatever size is asked: written by fieldfixtures.h, as no encoder here writes them.
    Mpeg2FieldsTransport, // MPEG-2 field pictures with B frames, groups of 15, in a transport stream
    Mpeg2FieldsProgram, // the same in a program stream
    Mpeg2FieldsMatroska, // the same in Matroska, which keeps each field a packet of its own
    H264FieldsTransport, // H.264 PAFF (field_pic_flag 1), IDR/P field pairs, groups of 30, in a transport
                         // stream
    H264FieldsMp4, // the same copied into MP4 (a sample a field, parameter sets in the header)
    H264FieldsElementary, // the same as a raw H.264 byte stream (.264), no container, no timestamps
    Mpeg2Elementary, // MPEG-2 with B pictures as a raw elementary stream (.m2v), no container
};

QString kindName(VideoKind kind);

// Runs `ffmpeg` with `args`; on failure `error` gets its messages.
bool runFfmpeg(const QStringList& args, QString* error = nullptr);

// Makes a video of `frames` numbered frames in `dir` (reused when already there); "" on failure.
QString makeNumberedVideo(VideoKind kind, const QString& dir, int frames, int width = 352, int height = 240);

// Makes Mpeg4AviNoB with a not-coded picture (a repeat of the frame before) after every
// `every`-th frame: the frames show 0, 1, ..., every-1, every-1, every, ...; "" on failure.
QString makeMpeg4WithRepeats(const QString& dir, int frames, int every);

// Makes Mpeg4AviNoB as a capture tool that drops frames writes it: after every `every`-th
// picture, `dropped` empty chunks (frame slots without a picture); "" on failure.
QString makeAviWithDroppedFrames(const QString& dir, int frames, int every, int dropped);

// Makes H264FieldsTransport (groups of 30) with field number `lost` (in decode order, two a
// frame) left out, as a damaged recording loses one; "" on failure.
QString makeFieldVideoWithLostField(const QString& dir, int frames, int lost);

// A copy of `path` from the first byte at or after `offset` that starts a unit of `marker`
// (program stream packs: "\0\0\1\xBA"), or from `offset` itself when marker is empty.
QString cutVideo(const QString& path, qint64 offset, const QByteArray& marker, const QString& out);

// The frame number shown by `image` (the pattern scaled to fill any size); -1 when a bar is
// neither clearly lit nor clearly dark (no pattern, or two frames blended).
std::int64_t readFrameNumber(const QImage& image);

} // namespace rira::test
