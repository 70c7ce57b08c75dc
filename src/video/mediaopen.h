// Opens a video or its sound with FFmpeg from the one file chosen, and from nothing else: no
// network protocol, and no format that is a list of other files (a playlist, a concat list, an
// image sequence) or that makes a demuxer open further files or addresses.
#pragma once

#include <QString>

#include <cstdint>

struct AVFormatContext;

namespace rira {

struct MediaOpenResult {
    int code = 0; // 0, or FFmpeg's negative error code
    // Why the file was refused, in words ("it is a playlist (hls) ..."); empty when FFmpeg simply
    // could not read it (then `code` says why) or when it opened.
    QString refusal;
};

// avformat_open_input on `path` (a local file name) with those limits, reading the file through a
// buffer of its own. On success `*fmt` is the open context (close it with CloseMediaFile); on
// failure it is null.
MediaOpenResult OpenMediaFile(AVFormatContext** fmt, const QString& path);
// The bytes read ahead from a file of `fileSize` bytes (one read of the file fills them): 32 KiB
// for a small file, up to 256 KiB for a large one.
int MediaReadBuffer(std::int64_t fileSize);
// Closes a context from OpenMediaFile and its reading of the file; sets `*fmt` to null.
void CloseMediaFile(AVFormatContext** fmt);

} // namespace rira
