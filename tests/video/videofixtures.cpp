/*
 * Makes small test videos whose frames carry their own number as sixteen black or white bars, and
 * reads that number back from a picture. The progressive kinds come from an ffmpeg run over a
 * generated pattern; the field-coded kinds are built from ready-made field pictures and then
 * muxed, joined or copied into a container. Some MPEG-4 files get a second pass through
 * libavformat, which loads the video chunks, lets a callback rearrange them and writes a new AVI.
 * Results are stored in the caller's directory under names built from their parameters, and
 * several makers return such a file at once when it already has content.
 */
#include "videofixtures.h"
#include "fieldfixtures.h"
#include "video/pictureheaders.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rira::test {

namespace {

    // The payload of one video chunk held in memory, so that chunks can be joined, added or copied
    // without touching the container. The key mark becomes the packet's key flag on writing.
    struct Chunk {
        QByteArray data;
        bool key = false;
        int emptyAfter = 0; // empty chunks (dropped frames) written after it
    };

    // Rewrites the video chunks of the AVI file `in` as `change` says, into the AVI file `out`.
    bool rewriteAviChunks(const QString& in, const QString& out,
        const std::function<std::vector<Chunk>(const std::vector<Chunk>&, mpeg4::StreamState&)>& change)
    {
        AVFormatContext* ic = nullptr;
        const QByteArray inName = QFile::encodeName(in);
        if (avformat_open_input(&ic, inName.constData(), nullptr, nullptr) < 0)
            return false;
        avformat_find_stream_info(ic, nullptr);
        const AVStream* is = ic->streams[0];
        mpeg4::StreamState vol;
        // Called for what it leaves in vol, not for its result: vol goes on to the callback, and
        // notCodedPicture needs its timeBits.
        if (is->codecpar->extradata_size > 0)
            mpeg4::splitVops(is->codecpar->extradata, is->codecpar->extradata_size, vol);
        std::vector<Chunk> chunks;
        AVPacket* pkt = av_packet_alloc();
        while (av_read_frame(ic, pkt) >= 0) {
            // Other streams are left out, since the output gets a single one. QByteArray copies
            // the bytes, which it must, because av_packet_unref lets go of the packet's buffer
            // right after.
            if (pkt->stream_index == 0)
                chunks.push_back({ QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size),
                    (pkt->flags & AV_PKT_FLAG_KEY) != 0 });
            av_packet_unref(pkt);
        }
        // The whole list is handed over at once because a callback may look ahead, as pack does to
        // find the B pictures behind an anchor.
        const std::vector<Chunk> rewritten = change(chunks, vol);

        AVFormatContext* oc = nullptr;
        const QByteArray outName = QFile::encodeName(out);
        bool ok = avformat_alloc_output_context2(&oc, nullptr, "avi", outName.constData()) >= 0;
        AVStream* os = ok ? avformat_new_stream(oc, nullptr) : nullptr;
        ok = os && avcodec_parameters_copy(os->codecpar, is->codecpar) >= 0;
        if (ok) {
            // This is only a hint: avformat_write_header may pick another time base, so the
            // timestamps below are rescaled to whatever the stream has after the header is
            // written.
            os->time_base = is->time_base;
            ok = avio_open(&oc->pb, outName.constData(), AVIO_FLAG_WRITE) >= 0
                && avformat_write_header(oc, nullptr) >= 0;
        }
        // Position of the next chunk counted in frames of the input's time base, dropped frames
        // included.
        std::int64_t slot = 0;
        for (std::size_t i = 0; ok && i < rewritten.size(); ++i) {
            ok = av_new_packet(pkt, static_cast<int>(rewritten[i].data.size())) >= 0;
            if (!ok)
                break;
            std::memcpy(pkt->data, rewritten[i].data.constData(), rewritten[i].data.size());
            // The AVI writer fills a gap in the timestamps with empty chunks.
            pkt->pts = pkt->dts = av_rescale_q(slot, is->time_base, os->time_base);
            // A chunk takes one slot and its dropped frames take the ones after it. With
            // emptyAfter 2 on the chunk at slot 4, the next chunk lands on slot 7 and slots 5 and
            // 6 become the gap.
            slot += 1 + rewritten[i].emptyAfter;
            pkt->duration = av_rescale_q(1, is->time_base, os->time_base);
            pkt->flags = rewritten[i].key ? AV_PKT_FLAG_KEY : 0;
            ok = av_write_frame(oc, pkt) >= 0;
            av_packet_unref(pkt);
        }
        // The trailer may only follow a header that was written, which ok guarantees here.
        if (ok)
            ok = av_write_trailer(oc) >= 0;
        // Failures arrive here too, so oc may be null. The file was opened with avio_open and has
        // to be closed before the context goes, as avformat_free_context does not close it.
        if (oc)
            avio_closep(&oc->pb);
        avformat_free_context(oc);
        av_packet_free(&pkt);
        avformat_close_input(&ic);
        return ok;
    }

    int vopType(const Chunk& chunk, mpeg4::StreamState& vol)
    {
        // Only the first picture decides, so a packed chunk counts as its anchor's type. A chunk
        // without a picture gives -1.
        const auto vops = mpeg4::splitVops(reinterpret_cast<const std::uint8_t*>(chunk.data.constData()),
            static_cast<int>(chunk.data.size()), vol);
        return vops.empty() ? -1 : vops.front().type;
    }

    // A picture that is not coded, with the timing fields of the picture header in `before`.
    QByteArray notCodedPicture(const QByteArray& before, int timeBits)
    {
        // Searches for the picture start code instead of assuming offset 0, as other headers may
        // come before the picture. The length is given because the zero bytes would otherwise end
        // the string. The chunk must contain a picture.
        const int start = before.indexOf(QByteArray("\0\0\1\xB6", 4));
        std::vector<int> bits;
        // A position in bits, just past the four bytes of the start code. With start 0 it is 32,
        // which the reader below turns into byte 4, highest bit first.
        std::int64_t pos = (start + 4) * 8;
        auto read = [&] {
            const int bit
                = (static_cast<std::uint8_t>(before[static_cast<int>(pos >> 3)]) >> (7 - (pos & 7))) & 1;
            ++pos;
            return bit;
        };
        // These two bits are read only to move past the old coding type, so that the timing fields
        // are copied from the right place.
        read();
        read(); // the coding type: written as P
        bits = { 0, 1 };
        int bit;
        // A run of ones closed by a zero; the closing zero is copied as well, since it ends the
        // field.
        do { // modulo_time_base
            bit = read();
            bits.push_back(bit);
        } while (bit);
        for (int i = 0; i < timeBits + 2; ++i) // marker, time increment, marker
            bits.push_back(read());
        bits.push_back(0); // not coded
        // Stuffing is a zero followed by ones, and the zero is written even when the bits already
        // fill whole bytes. With timeBits 15 and no ones in modulo_time_base, 2 + 1 + 17 + 1 bits
        // make 21; the zero and two ones bring them to 24, or three bytes.
        bits.push_back(0); // stuffing up to the byte
        while (bits.size() % 8)
            bits.push_back(1);
        QByteArray out("\0\0\1\xB6", 4);
        // Takes eight bits at a time without a bounds check, relying on the padding above to have
        // made the count a multiple of 8.
        for (std::size_t i = 0; i < bits.size(); i += 8) {
            int byte = 0;
            for (int k = 0; k < 8; ++k)
                byte = (byte << 1) | bits[i + k];
            out.append(static_cast<char>(byte));
        }
        return out;
    }

    // DivX/Xvid packing: an anchor followed by B pictures travels with the first of them; the
    // rest follow one a chunk, and a not-coded placeholder ends the run, so that every chunk
    // stands for one frame.
    std::vector<Chunk> pack(const std::vector<Chunk>& chunks, mpeg4::StreamState& vol)
    {
        std::vector<Chunk> out;
        for (std::size_t i = 0; i < chunks.size();) {
            // Refers into the input list, which does not change, so it stays valid while i moves
            // on over the B pictures.
            const Chunk& anchor = chunks[i];
            if (vopType(anchor, vol) != mpeg4::B && i + 1 < chunks.size()
                && vopType(chunks[i + 1], vol) == mpeg4::B) {
                // The chunk count stays the same. The chunks P, B1, B2 come out as P+B1, B2,
                // placeholder: three in and three out. With a single B picture the result is P+B1,
                // placeholder.
                out.push_back({ anchor.data + chunks[i + 1].data, anchor.key });
                for (i += 2; i < chunks.size() && vopType(chunks[i], vol) == mpeg4::B; ++i)
                    out.push_back(chunks[i]);
                // The placeholder takes its timing from the anchor, not from the last B picture.
                out.push_back({ notCodedPicture(anchor.data, vol.timeBits), false });
            } else {
                // Reached by an anchor with no B picture behind it, by the last chunk, and by a B
                // picture that no anchor introduces. They pass through unchanged.
                out.push_back(anchor);
                ++i;
            }
        }
        return out;
    }

} // namespace

// The result starts the names of the stored files, so each kind needs a name of its own: two kinds
// that share a name and extension would be given each other's file.
QString kindName(VideoKind kind)
{
    switch (kind) {
    case VideoKind::Mpeg1Program:
        return QStringLiteral("mpeg1_ps");
    case VideoKind::Mpeg2Program:
        return QStringLiteral("mpeg2_ps_open_gop");
    case VideoKind::Mpeg2Transport:
        return QStringLiteral("mpeg2_ts");
    case VideoKind::H264Mp4:
        return QStringLiteral("h264_mp4");
    case VideoKind::Mpeg2LateStart:
        return QStringLiteral("mpeg2_ts_late_start");
    case VideoKind::Mpeg2Grainy:
        return QStringLiteral("mpeg2_ps_grainy");
    case VideoKind::Mpeg4Avi:
        return QStringLiteral("mpeg4_avi_bframes");
    case VideoKind::Mpeg4AviPacked:
        return QStringLiteral("mpeg4_avi_packed");
    case VideoKind::Mpeg4AviNoB:
        return QStringLiteral("mpeg4_avi");
    case VideoKind::H263Avi:
        return QStringLiteral("h263_avi");
    case VideoKind::MsMpeg4v2Avi:
        return QStringLiteral("msmpeg4v2_avi");
    case VideoKind::MsMpeg4v3Avi:
        return QStringLiteral("msmpeg4v3_avi");
    case VideoKind::H264Transport:
        return QStringLiteral("h264_ts");
    case VideoKind::Mpeg2FieldsTransport:
        return QStringLiteral("mpeg2_fields_ts");
    case VideoKind::Mpeg2FieldsProgram:
        return QStringLiteral("mpeg2_fields_ps");
    case VideoKind::Mpeg2FieldsMatroska:
        return QStringLiteral("mpeg2_fields_mkv");
    case VideoKind::H264FieldsTransport:
        return QStringLiteral("h264_paff_ts");
    case VideoKind::H264FieldsMp4:
        return QStringLiteral("h264_paff_mp4");
    case VideoKind::H264FieldsElementary:
        return QStringLiteral("h264_paff_es");
    case VideoKind::Mpeg2Elementary:
        return QStringLiteral("mpeg2_es");
    }
    // The switch has no default, so a compiler that checks enum switches can point out a kind
    // without a name.
    return {};
}

// The command is started with posix_spawn, not QProcess: QProcess starts its child with a raw
// clone that shares the parent's memory, which ThreadSanitizer cannot follow, and the fixtures are
// made while the player's threads run.
bool runFfmpeg(const QStringList& args, QString* error)
{
    // Returns false so that a failing branch can store its message and leave in one statement. The
    // caller may pass a null error.
    const auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // Holds the bytes that argv points into, so it must stay alive and unchanged until the spawn.
    // The error log level keeps ordinary progress out of the text that may become the error
    // message.
    std::vector<QByteArray> words { "ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-y" };
    for (const QString& arg : args)
        words.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    // The loop has to go by reference: a pointer into a copy would dangle after each round.
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends from leaking into other programs started meanwhile by
    // other threads. A leaked write end would hold back the end of file that the read loop waits
    // for. The copies made by dup2 below do not carry the flag, so ffmpeg keeps its output.
    if (pipe2(out, O_CLOEXEC) != 0)
        return fail(QStringLiteral("no pipe for the ffmpeg command: %1").arg(qt_error_string(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno, which is why started is what the
    // message below is made from.
    const int started = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading; while it is open, read would never
    // report the end of the output.
    close(out[1]);
    QByteArray output;
    if (started == 0) {
        char buffer[4096];
        // Drains the pipe before waiting for the child. In the other order, an ffmpeg with more
        // output than the pipe holds would block on writing and never exit. A read broken off by a
        // signal is tried again.
        for (;;) {
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got > 0)
                output.append(buffer, got);
            else if (got == 0 || errno != EINTR)
                break;
        }
    }
    close(out[0]);
    if (started != 0)
        return fail(
            QStringLiteral("the ffmpeg command could not be started: %1").arg(qt_error_string(started)));
    int status = 0;
    // Collects the child so that it does not stay behind as a zombie, and starts over when a
    // signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A child ended by a signal has no exit status and counts as failed, whatever it printed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    return fail(
        output.isEmpty() ? QStringLiteral("the ffmpeg command failed") : QString::fromLocal8Bit(output));
}

namespace {

    // The field-coded kinds, written picture by picture.
    QString makeFieldVideo(VideoKind kind, const QString& dir, int frames)
    {
        // Fixed for the field-coded kinds: sixteen bars of 16 pixels. The width and height given
        // to makeNumberedVideo are not used for them.
        constexpr int kWidth = 256; // a macroblock a bar
        constexpr int kHeight = 96;
        const bool h264 = kind == VideoKind::H264FieldsTransport || kind == VideoKind::H264FieldsMp4
            || kind == VideoKind::H264FieldsElementary;
        const bool program = kind == VideoKind::Mpeg2FieldsProgram;
        QDir().mkpath(dir);
        if (kind == VideoKind::H264FieldsMp4) {
            // The MP4 is a stream copy of the transport stream, made or found by this one nested
            // call, so both files hold the same coded pictures. The transport stream stays in the
            // directory for later use.
            const QString transport = makeFieldVideo(VideoKind::H264FieldsTransport, dir, frames);
            const QString path
                = QDir(dir).filePath(QStringLiteral("%1_%2.mp4").arg(kindName(kind)).arg(frames));
            if (transport.isEmpty())
                return {};
            // The size is 0 for a missing file as well as for an empty one, so both are made anew.
            if (QFileInfo(path).size() == 0
                && !runFfmpeg({ "-i", transport, "-c", "copy", "-f", "mp4", path }))
                return {};
            return path;
        }
        if (kind == VideoKind::H264FieldsElementary) {
            const QString path
                = QDir(dir).filePath(QStringLiteral("%1_%2.264").arg(kindName(kind)).arg(frames));
            if (QFileInfo(path).size() > 0)
                return path;
            // A bare elementary stream needs no muxer: the coded fields are simply joined in list
            // order.
            QByteArray stream;
            for (const FieldUnit& field : h264FieldPictures(frames, kWidth, kHeight, 30))
                stream += field.data;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(stream) != stream.size())
                return {};
            return path;
        }
        const bool matroska = kind == VideoKind::Mpeg2FieldsMatroska;
        const char* const ext = program ? "mpg" : matroska ? "mkv" : "ts";
        const char* const format = program ? "vob" : matroska ? "matroska" : "mpegts";
        const QString path
            = QDir(dir).filePath(QStringLiteral("%1_%2.%3").arg(kindName(kind)).arg(frames).arg(ext));
        if (QFileInfo(path).size() > 0)
            return path;
        const auto fields = h264 ? h264FieldPictures(frames, kWidth, kHeight, 30)
                                 : mpeg2FieldPictures(frames, kWidth, kHeight, 15);
        // Written under another name first, so that a failed run leaves nothing at path that a
        // later call would take for a finished file. The extension no longer tells the container,
        // hence the explicit format.
        const QString partial = path + ".part";
        if (!muxFields(
                fields, h264 ? FieldCodec::H264 : FieldCodec::Mpeg2, kWidth, kHeight, format, partial)) {
            qWarning("making %s failed", qPrintable(path));
            QFile::remove(partial);
            return {};
        }
        // QFile::rename does not overwrite, and an empty file may still be at path.
        QFile::remove(path);
        QFile::rename(partial, path);
        return path;
    }

} // namespace

// Gives the path of a video of the wanted kind, encoding it only if the directory has no filled
// file of that name, or an empty string on failure. Every option list names its container with -f,
// because the file is first written with the extension .part.
QString makeNumberedVideo(VideoKind kind, const QString& dir, int frames, int width, int height)
{
    QString ext;
    QStringList codec;
    switch (kind) {
    case VideoKind::Mpeg2FieldsTransport:
    case VideoKind::Mpeg2FieldsProgram:
    case VideoKind::Mpeg2FieldsMatroska:
    case VideoKind::H264FieldsTransport:
    case VideoKind::H264FieldsMp4:
    case VideoKind::H264FieldsElementary:
        return makeFieldVideo(kind, dir, frames);
    case VideoKind::Mpeg2Elementary:
        codec = { "-c:v", "mpeg2video", "-bf", "2", "-g", "15", "-q:v", "4", "-f", "mpeg2video" };
        ext = "m2v";
        break;
    case VideoKind::Mpeg1Program:
        ext = "mpg";
        codec = { "-c:v", "mpeg1video", "-bf", "2", "-g", "15", "-q:v", "4", "-f", "mpeg" };
        break;
    case VideoKind::Mpeg2Program:
        // No closed-group flag: the B pictures that open each group refer to the one before.
        codec = { "-c:v", "mpeg2video", "-bf", "2", "-g", "15", "-q:v", "4", "-f", "vob" };
        ext = "mpg";
        break;
    case VideoKind::Mpeg2Transport:
        codec = { "-c:v", "mpeg2video", "-bf", "2", "-g", "15", "-q:v", "4", "-f", "mpegts" };
        ext = "ts";
        break;
    case VideoKind::H264Mp4:
        codec = { "-c:v", "libx264", "-preset", "veryfast", "-bf", "3", "-g", "250", "-pix_fmt", "yuv420p",
            "-f", "mp4" };
        ext = "mp4";
        break;
    case VideoKind::Mpeg2LateStart:
        // Shifts the output timestamps by ten seconds, so the stream does not begin near zero.
        codec = { "-c:v", "mpeg2video", "-bf", "2", "-g", "15", "-q:v", "4", "-output_ts_offset", "10", "-f",
            "mpegts" };
        ext = "ts";
        break;
    case VideoKind::Mpeg2Grainy:
        codec = { "-vf", "noise=c0s=20:c0f=t", "-c:v", "mpeg2video", "-bf", "2", "-g", "15", "-q:v", "2",
            "-f", "vob" };
        ext = "mpg";
        break;
    // Both kinds are encoded alike; the packed one is rearranged after ffmpeg has finished.
    case VideoKind::Mpeg4Avi:
    case VideoKind::Mpeg4AviPacked:
        codec = { "-c:v", "mpeg4", "-bf", "2", "-g", "25", "-q:v", "4", "-f", "avi" };
        ext = "avi";
        break;
    case VideoKind::Mpeg4AviNoB:
        // Without B pictures the chunks are stored in the order they are shown, which the makers
        // of repeats and dropped frames build on.
        codec = { "-c:v", "mpeg4", "-bf", "0", "-g", "25", "-q:v", "4", "-f", "avi" };
        ext = "avi";
        break;
    case VideoKind::H263Avi:
        codec = { "-c:v", "h263", "-g", "25", "-q:v", "4", "-f", "avi" };
        ext = "avi";
        // Plain H.263 allows only a few picture sizes, and 288 lines belong to 352 pixels of
        // width. Set before the path is built, so the file name and the pattern both use it.
        height = 288;
        break;
    case VideoKind::MsMpeg4v2Avi:
        codec = { "-c:v", "msmpeg4v2", "-g", "25", "-q:v", "4", "-f", "avi" };
        ext = "avi";
        break;
    case VideoKind::MsMpeg4v3Avi:
        codec = { "-c:v", "msmpeg4", "-g", "25", "-q:v", "4", "-f", "avi" };
        ext = "avi";
        break;
    case VideoKind::H264Transport:
        codec = { "-c:v", "libx264", "-preset", "veryfast", "-bf", "3", "-g", "50", "-pix_fmt", "yuv420p",
            "-f", "mpegts" };
        ext = "ts";
        break;
    }
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(
        QStringLiteral("%1_%2_%3x%4.%5").arg(kindName(kind)).arg(frames).arg(width).arg(height).arg(ext));
    if (QFileInfo(path).size() > 0)
        return path;
    // A whole number of pixels: 320 gives bars of 20. Widths that are multiples of 16 keep the
    // bars where readFrameNumber samples them.
    const int barWidth = width / 16;
    // Bar k is white when bit k of the frame number N is set, lowest bit at the left. Frame 5 is 1
    // + 4, so bars 0 and 2 get luma 235 and the others 16. Sixteen bars count to 65535, after
    // which the numbers start again. The backslashes keep the commas from ending the filter.
    const QString pattern
        = QStringLiteral("color=c=black:size=%1x%2:rate=30000/1001,"
                         "geq=lum='if(bitand(N\\,pow(2\\,floor(X/%3))),235,16)':cb=128:cr=128")
              .arg(width)
              .arg(height)
              .arg(barWidth);
    const QString partial = path + ".part";
    QStringList args { "-f", "lavfi", "-i", pattern, "-frames:v", QString::number(frames) };
    args += codec;
    args += partial;
    QString error;
    if (!runFfmpeg(args, &error)) {
        qWarning("making %s failed: %s", qPrintable(path), qPrintable(error));
        QFile::remove(partial);
        return {};
    }
    // The packing pass reads one file while it writes another, so the encoded file is moved aside
    // first. It is deleted whether or not packing worked.
    if (kind == VideoKind::Mpeg4AviPacked) {
        const QString plain = partial + ".plain";
        QFile::rename(partial, plain);
        const bool packed = rewriteAviChunks(plain, partial, pack);
        QFile::remove(plain);
        if (!packed) {
            qWarning("packing %s failed", qPrintable(path));
            QFile::remove(partial);
            return {};
        }
    }
    QFile::remove(path);
    QFile::rename(partial, path);
    return path;
}

// Adds a not-coded picture after each group of the given size, which a decoder shows as a repeat
// of the picture before. The group size must be above 0.
QString makeMpeg4WithRepeats(const QString& dir, int frames, int every)
{
    const QString plain = makeNumberedVideo(VideoKind::Mpeg4AviNoB, dir, frames);
    if (plain.isEmpty())
        return {};
    const QString path
        = QDir(dir).filePath(QStringLiteral("mpeg4_avi_repeats_%1_%2.avi").arg(frames).arg(every));
    if (QFileInfo(path).size() > 0)
        return path;
    const bool ok
        = rewriteAviChunks(plain, path, [every](const std::vector<Chunk>& chunks, mpeg4::StreamState& vol) {
              std::vector<Chunk> out;
              for (std::size_t i = 0; i < chunks.size(); ++i) {
                  out.push_back(chunks[i]);
                  // With every 3 the placeholders follow chunks 2, 5 and 8, so ten pictures become
                  // thirteen chunks.
                  if (i % every == static_cast<std::size_t>(every - 1))
                      out.push_back({ notCodedPicture(chunks[i].data, vol.timeBits), false });
              }
              return out;
          });
    return ok ? path : QString();
}

// Leaves gaps in the chunk timing that the AVI writer fills with empty chunks; the coded pictures
// themselves stay as they were.
QString makeAviWithDroppedFrames(const QString& dir, int frames, int every, int dropped)
{
    const QString plain = makeNumberedVideo(VideoKind::Mpeg4AviNoB, dir, frames);
    if (plain.isEmpty())
        return {};
    const QString path = QDir(dir).filePath(
        QStringLiteral("mpeg4_avi_dropped_%1_%2_%3.avi").arg(frames).arg(every).arg(dropped));
    if (QFileInfo(path).size() > 0)
        return path;
    const bool ok = rewriteAviChunks(
        plain, path, [every, dropped](const std::vector<Chunk>& chunks, mpeg4::StreamState&) {
            std::vector<Chunk> out = chunks;
            // Stops before the last chunk, because a gap only shows through the timestamp of a
            // following one. With 10 frames, every 5 and dropped 2, chunk 4 is marked, chunks 5 to
            // 9 move to slots 7 to 11, and chunk 9 gets no gap.
            for (std::size_t i = 0; i + 1 < out.size(); ++i)
                if (i % every == static_cast<std::size_t>(every - 1))
                    out[i].emptyAfter = dropped;
            return out;
        });
    return ok ? path : QString();
}

// Takes one field picture, counted from 0 in the order of the list, out of the stream before
// muxing. An index outside the list gives an empty path. The file is written anew on each call.
QString makeFieldVideoWithLostField(const QString& dir, int frames, int lost)
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("h264_paff_lost_%1_%2.ts").arg(frames).arg(lost));
    auto fields = h264FieldPictures(frames, 256, 96, 30);
    if (lost < 0 || lost >= static_cast<int>(fields.size()))
        return {};
    fields.erase(fields.begin() + lost);
    return muxFields(fields, FieldCodec::H264, 256, 96, "mpegts", path) ? path : QString();
}

// Copies the end of a file, starting at offset or, with a marker, at its first occurrence from
// there on. The marker itself is kept: found at byte 1200 of 5000, it gives 3800 bytes. An absent
// marker gives an empty path.
QString cutVideo(const QString& path, qint64 offset, const QByteArray& marker, const QString& out)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = in.readAll();
    const qint64 from = marker.isEmpty() ? offset : all.indexOf(marker, offset);
    if (from < 0)
        return {};
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(all.mid(from)) != all.size() - from)
        return {};
    return out;
}

// The reverse of the bar pattern: returns the number, or -1 for a null picture or one whose bars
// are not clearly black or white.
std::int64_t readFrameNumber(const QImage& image)
{
    if (image.isNull())
        return -1;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::int64_t number = 0;
    for (int bar = 0; bar < 16; ++bar) {
        // The middle of the bar, away from edges blurred by compression. At width 320, bar 3 is
        // sampled at 3.5 * 20 = 70.
        const int x = static_cast<int>((bar + 0.5) * rgb.width() / 16);
        int lit = 0;
        // Three heights have to agree, so a picture whose upper and lower parts come from
        // different frames gives -1 wherever the sampled bars differ.
        for (const double row : { 0.25, 0.5, 0.75 }) {
            const int gray = qGray(rgb.pixel(x, static_cast<int>(row * rgb.height())));
            // Above 180 is lit and below 60 is dark, which leaves room for coding noise. A gray of
            // 120, as from two blended frames, makes the whole reading fail.
            if (gray > 180)
                ++lit;
            else if (gray >= 60)
                return -1;
        }
        if (lit == 3)
            number |= std::int64_t(1) << bar;
        else if (lit != 0)
            return -1;
    }
    return number;
}

// Created on the first call and shared by later callers, so fixtures made in it are reused within
// one run. QTemporaryDir removes it with its contents when the program ends normally.
QTemporaryDir& fixtureDir()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace rira::test
