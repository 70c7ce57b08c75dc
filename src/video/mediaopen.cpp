#include "mediaopen.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstring>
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
    int openOnlyTheFile(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options)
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
        return QStringLiteral("it is %1, not a video; only a video file itself is opened").arg(QLatin1String(list.what));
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

} // namespace

MediaOpenResult OpenMediaFile(AVFormatContext** fmt, const QString& path)
{
    *fmt = nullptr;
    const QByteArray native = QFile::encodeName(path);
    // The format is found first, as opening finds it, so that a list is refused before its header is
    // read: reading a concat list's header opens its first entry, through a context of its own that
    // the guard below does not reach.
    if (const ListFormat* list = listFormat(probedFormat(native)))
        return { AVERROR(EPERM), listRefusal(*list) };

    *fmt = avformat_alloc_context();
    if (!*fmt)
        return { AVERROR(ENOMEM), {} };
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
        avformat_close_input(fmt);
    *fmt = nullptr;
    if (list)
        return { AVERROR(EPERM), listRefusal(*list) };
    if (!refused.isEmpty())
        return { rc < 0 ? rc : AVERROR(EPERM),
            QStringLiteral("it refers to another file or address (%1), which is not opened; only a video file "
                           "itself is opened")
                .arg(QString::fromUtf8(refused.left(200))) };
    return { rc, {} };
}

} // namespace rira
