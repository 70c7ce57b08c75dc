// Test videos whose every frame shows its own number as 16 bars (bar k lit when bit k of the
// frame number is set), made with the ffmpeg command, and the reader of that pattern.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace rira::test {

enum class VideoKind {
    Mpeg1Program,    // MPEG-1 video in an MPEG program stream (.mpg)
    Mpeg2Program,    // MPEG-2 with open groups and B pictures in a program stream (.mpg)
    Mpeg2Transport,  // MPEG-2 in a transport stream (.ts)
    H264Mp4,         // H.264 with B pictures and groups of 250 in MP4
    Mpeg2LateStart,  // MPEG-2 transport stream whose first timestamp is 10 s
    Mpeg2Grainy,     // MPEG-2 program stream with film grain: pictures start mid-way through packets
};

QString kindName(VideoKind kind);

// Runs `ffmpeg` with `args`; on failure `error` gets its messages.
bool runFfmpeg(const QStringList& args, QString* error = nullptr);

// Makes a video of `frames` numbered frames in `dir` (reused when already there); "" on failure.
QString makeNumberedVideo(VideoKind kind, const QString& dir, int frames, int width = 352, int height = 240);

// The frame number shown by `image` (the pattern scaled to fill any size); -1 when a bar is
// neither clearly lit nor clearly dark (no pattern, or two frames blended).
std::int64_t readFrameNumber(const QImage& image);

} // namespace rira::test
