#include "mediaopen.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace rira {

namespace {

    // Formats that stand for other files or addresses rather than holding a video: each would open
    // what its text names (any file the user can read, or a network address).
    struct ListFormat {
        const char* name;
        const char* what;
    };
    constexpr ListFormat kListFormats[] = {
        { "hls", "a streaming playlist (HLS, .m3u8)" },
        { "dash", "a streaming manifest (DASH)" },
        { "concat", "a concat list of other files" },
        { "imf", "an IMF composition of other files" },
        { "image2", "a numbered image sequence" },
        { "sdp", "a network session description (SDP)" },
        { "rtsp", "a network stream (RTSP)" },
        { "rtp", "a network stream (RTP)" },
        { "sap", "a network stream announcement (SAP)" },
        { "avisynth", "a script" },
        { "vapoursynth", "a script" },
        { "lavfi", "a filter graph" },
    };

    // The first address a demuxer asked for beyond the file itself during this thread's open, and
    // the format of the file that asked.
    thread_local QByteArray t_refusedUrl;
    thread_local const AVInputFormat* t_refusedBy = nullptr;

    // Every stream FFmpeg opens for the context goes through here. Only the chosen file is opened,
    // and only for the context the caller made: a nested context (which concat, hls and the like
    // make for each entry of their list) shares `opaque` but is another context. `opaque` is only
    // followed to name the format that asked: nested contexts live inside the caller's.
    int openOnlyTheFile(
        AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options)
    {
        if (s != s->opaque || !s->url || !url || std::strcmp(url, s->url) != 0 || (flags & AVIO_FLAG_WRITE)) {
            if (t_refusedUrl.isEmpty()) {
                t_refusedUrl = QByteArray(url ? url : "?");
                const auto* top = static_cast<const AVFormatContext*>(s->opaque);
                t_refusedBy = top ? top->iformat : nullptr;
            }
            return AVERROR(EPERM);
        }
        AVDictionary* own = nullptr;
        AVDictionary** dict = options ? options : &own;
        av_dict_set(dict, "protocol_whitelist", "file", 0);
        const int rc = avio_open2(pb, url, flags, &s->interrupt_callback, dict);
        av_dict_free(&own);
        return rc;
    }

    const ListFormat* listFormat(const AVInputFormat* format)
    {
        if (!format || !format->name)
            return nullptr;
        for (const ListFormat& f : kListFormats) {
            if (!std::strcmp(format->name, f.name))
                return &f;
        }
        return nullptr;
    }

    QString listRefusal(const ListFormat& list)
    {
        return QStringLiteral("it is %1, not a video; only a video file itself is opened")
            .arg(QLatin1String(list.what));
    }

    // The format FFmpeg would read the file as, from its first bytes and its name; null when none.
    const AVInputFormat* probedFormat(const QByteArray& native)
    {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        AVIOContext* pb = nullptr;
        const AVInputFormat* format = nullptr;
        if (avio_open2(&pb, native.constData(), AVIO_FLAG_READ, nullptr, &options) >= 0) {
            if (av_probe_input_buffer2(pb, &format, native.constData(), nullptr, 0, 0) < 0)
                format = nullptr;
            avio_closep(&pb);
        }
        av_dict_free(&options);
        return format;
    }

    // The chosen file, read for FFmpeg.
    struct ReadFile {
        QFile file;
    };

    int readFile(void* opaque, std::uint8_t* buffer, int size)
    {
        const qint64 got = static_cast<ReadFile*>(opaque)->file.read(reinterpret_cast<char*>(buffer), size);
        if (got < 0)
            return AVERROR(EIO);
        return got == 0 ? AVERROR_EOF : static_cast<int>(got);
    }

    std::int64_t seekFile(void* opaque, std::int64_t offset, int whence)
    {
        QFile& file = static_cast<ReadFile*>(opaque)->file;
        std::int64_t to = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return file.size();
        case SEEK_SET:
            to = offset;
            break;
        case SEEK_CUR:
            to = file.pos() + offset;
            break;
        case SEEK_END:
            to = file.size() + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (to < 0 || !file.seek(to))
            return AVERROR(EIO);
        return to;
    }

    // A reading context for the file at `path` through a buffer of MediaReadBuffer's size; null when
    // the file cannot be opened.
    AVIOContext* openReading(const QString& path, int* code)
    {
        auto opened = std::make_unique<ReadFile>();
        opened->file.setFileName(path);
        if (!opened->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            *code = opened->file.error() == QFileDevice::PermissionsError ? AVERROR(EACCES) : AVERROR(ENOENT);
            return nullptr;
        }
        const int size = MediaReadBuffer(opened->file.size());
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(size));
        AVIOContext* pb = buffer
            ? avio_alloc_context(buffer, size, 0, opened.get(), readFile, nullptr, seekFile)
            : nullptr;
        if (!pb) {
            av_free(buffer);
            *code = AVERROR(ENOMEM);
            return nullptr;
        }
        opened.release(); // owned by the context now: freed by closeReading
        return pb;
    }

    void closeReading(AVIOContext** pb)
    {
        if (!*pb)
            return;
        delete static_cast<ReadFile*>((*pb)->opaque);
        av_freep(&(*pb)->buffer); // FFmpeg may have replaced the buffer given: this is its own
        avio_context_free(pb);
    }

} // namespace

int MediaReadBuffer(std::int64_t fileSize)
{
    // FFmpeg's own file reading buffers 32 KiB, and a demuxer that positions itself at every
    // packet (MP4 does) then reads nearly each packet of a large video with a seek and a read of
    // its own; a larger buffer holds several. Measured on a one-hour 1080p MP4 file (3.8 GB,
    // 108,000 packets) read from the cache: 0.71-1.5 s to read every packet with 32 KiB,
    // 0.52-0.68 s with 256 KiB. A small file is read in no time either way, and reads no further
    // ahead than 32 KiB.
    constexpr std::int64_t kLeast = 32 * 1024;
    constexpr std::int64_t kMost = 256 * 1024;
    return static_cast<int>(std::clamp(fileSize / 64, kLeast, kMost));
}

void CloseMediaFile(AVFormatContext** fmt)
{
    if (!*fmt)
        return;
    AVIOContext* pb = ((*fmt)->flags & AVFMT_FLAG_CUSTOM_IO) ? (*fmt)->pb : nullptr;
    avformat_close_input(fmt);
    closeReading(&pb);
}

MediaOpenResult OpenMediaFile(AVFormatContext** fmt, const QString& path)
{
    *fmt = nullptr;
    const QByteArray native = QFile::encodeName(path);
    // The format is found first, as opening finds it, so that a list is refused before its header is
    // read: reading a concat list's header opens its first entry, through a context of its own that
    // the guard below does not reach.
    if (const ListFormat* list = listFormat(probedFormat(native)))
        return { AVERROR(EPERM), listRefusal(*list) };

    int openCode = 0;
    AVIOContext* pb = openReading(path, &openCode);
    if (!pb)
        return { openCode, {} };
    *fmt = avformat_alloc_context();
    if (!*fmt) {
        closeReading(&pb);
        return { AVERROR(ENOMEM), {} };
    }
    // The file is read through `pb`; any other file or address a demuxer asks for goes through
    // the guard, which refuses it.
    (*fmt)->pb = pb;
    (*fmt)->opaque = *fmt;
    (*fmt)->io_open = openOnlyTheFile;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    t_refusedUrl.clear();
    t_refusedBy = nullptr;
    const int rc = avformat_open_input(fmt, native.constData(), nullptr, &options);
    av_dict_free(&options);
    const QByteArray refused = std::exchange(t_refusedUrl, {});

    const ListFormat* list = listFormat(rc >= 0 ? (*fmt)->iformat : t_refusedBy);
    if (rc >= 0 && !list && refused.isEmpty())
        return {};
    if (rc >= 0)
        avformat_close_input(fmt); // leaves the reading context, which is the caller's
    closeReading(&pb);
    *fmt = nullptr;
    if (list)
        return { AVERROR(EPERM), listRefusal(*list) };
    if (!refused.isEmpty())
        return { rc < 0 ? rc : AVERROR(EPERM),
            QStringLiteral(
                "it refers to another file or address (%1), which is not opened; only a video file "
                "itself is opened")
                .arg(QString::fromUtf8(refused.left(200))) };
    return { rc, {} };
}

} // namespace rira
