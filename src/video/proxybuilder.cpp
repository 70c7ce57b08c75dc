/*
 * Finds or makes reduced copies of videos with short groups of pictures, kept in a cache folder.
 * findProxy only looks for one; findOrMakeProxy also decodes the source in order, passes each
 * frame through `Encoder` to a writer and opens the finished file once more before reporting it.
 * ProxyBuilder runs both on a detached thread and shares a `State` with it: results and remake
 * requests pass through that under its lock, and `wake` ends the thread's sleep. Frame numbers
 * serve as timestamps all the way from the decoder to the stored packet.
 */
#include "proxybuilder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QDir>
#include <QFile>

#include <algorithm>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace rira {

namespace {
    // Frames decoded between looks at the cancel flag: one, so that closing the video never waits
    // for more than one frame of work on a thread that may get little processor time.
    constexpr std::int32_t kChunk = 1;

    // Lowered like the background decoder's; with `idle`, the lowest there is: the thread runs only
    // when nothing else wants the processor. Threads the decoder starts later inherit it.
    void lowerPriority(bool idle)
    {
#ifdef __linux__
        const auto tid = static_cast<pid_t>(syscall(SYS_gettid));
        sched_param none {};
        // SCHED_IDLE requires a static priority of 0, hence the empty `none`. If the system
        // refuses it the thread gets nice value 19; without `idle` it gets 10. Linux applies both
        // to the one thread named by `tid`, so the rest of the program keeps its priority.
        if (!idle || sched_setscheduler(tid, SCHED_IDLE, &none) != 0)
            setpriority(PRIO_PROCESS, static_cast<id_t>(tid), idle ? 19 : 10);
#else
        (void)idle;
#endif
    }

    // Opens the note at `path` for reading (never through a link).
    bool readNote(QFile& note, const QString& path)
    {
        // Once the open succeeds `note` owns the descriptor and closes it; until then it has to be
        // closed here.
        const int fd = ProxyStore::openNoFollow(path, O_RDONLY);
        if (fd >= 0 && note.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return true;
        if (fd >= 0)
            close(fd);
        return false;
    }

    // The proxy's size: the source's proportions inside the box, even sides, never larger.
    std::pair<int, int> proxySize(int width, int height, const ProxyOptions& o)
    {
        // A source of 1366x768 in a box of 683x400 gets the smaller ratio, 0.5, and so 683x384,
        // which the masks below turn into 682x384. The sides are even because 4:2:0 chroma has
        // half the picture's size in both directions, and a very thin source still gets 2.
        const double scale = std::min({ 1.0, double(o.maxWidth) / width, double(o.maxHeight) / height });
        const int w = std::max(2, static_cast<int>(width * scale) & ~1);
        const int h = std::max(2, static_cast<int>(height * scale) & ~1);
        return { w, h };
    }

    // Short-group encoder: H.264 through libx264 when FFmpeg has it, else FFmpeg's own MPEG-4.
    class Encoder {
    public:
        // The pointers are null until open or encode sets them, and these functions accept null,
        // so an encoder that failed halfway through open is cleaned up here too.
        ~Encoder()
        {
            sws_freeContext(sws);
            av_frame_free(&frame);
            av_packet_free(&pkt);
            avcodec_free_context(&enc);
        }
        // Returns an empty string on success, else the reason. Call it once per object, before
        // encode: it overwrites the pointers without freeing what they held.
        QString open(int width, int height, int group)
        {
            const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
            const bool x264 = codec != nullptr;
            if (!codec)
                codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
            if (!codec)
                return QStringLiteral("no encoder for proxies");
            enc = avcodec_alloc_context3(codec);
            enc->width = width;
            enc->height = height;
            enc->pix_fmt = AV_PIX_FMT_YUV420P;
            enc->time_base = { 1, 30 }; // pictures are numbered, not timed
            // Equal upper and lower limits, with scenecut=0 for x264, space the key frames evenly:
            // a group of 12 puts them at frames 0, 12, 24 and so on. That bounds how many frames a
            // seek in the proxy has to decode.
            enc->gop_size = group;
            enc->keyint_min = group;
            // Without B pictures the packets come out in frame order.
            enc->max_b_frames = 0;
            enc->thread_count = 1;
            AVDictionary* opts = nullptr;
            if (x264) {
                av_dict_set(&opts, "preset", "ultrafast", 0);
                av_dict_set(&opts, "crf", "28", 0);
                av_dict_set(&opts, "x264-params", "scenecut=0", 0);
            } else {
                // Asks for a constant quantiser of 6, in the lambda units that `global_quality` is
                // measured in.
                enc->flags |= AV_CODEC_FLAG_QSCALE;
                enc->global_quality = FF_QP2LAMBDA * 6;
            }
            const int rc = avcodec_open2(enc, codec, &opts);
            // Options the encoder did not take are still in the dictionary after the open, so it
            // is freed on success and failure alike.
            av_dict_free(&opts);
            if (rc < 0)
                return QStringLiteral("the proxy encoder cannot start");
            pkt = av_packet_alloc();
            frame = av_frame_alloc();
            frame->format = enc->pix_fmt;
            frame->width = width;
            frame->height = height;
            if (av_frame_get_buffer(frame, 0) < 0)
                return QStringLiteral("out of memory");
            return {};
        }
        // Encodes `f` (nullptr: the end) and hands every packet that comes out to `out`.
        bool encode(const Frame* f, const std::function<bool(const AVPacket*)>& out)
        {
            if (f) {
                // The encoder may still hold a reference to the last picture's buffer. This gives
                // the frame a buffer of its own before the pixels are overwritten.
                if (av_frame_make_writable(frame) < 0)
                    return false;
                // The context is kept from call to call and rebuilt only when the sizes change.
                sws = sws_getCachedContext(sws, f->width, f->height, AV_PIX_FMT_BGRA, enc->width, enc->height,
                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (!sws)
                    return false;
                const std::uint8_t* src[4] = { f->data.data(), nullptr, nullptr, nullptr };
                const int srcStride[4] = { f->pitch, 0, 0, 0 };
                if (sws_scale(sws, src, srcStride, 0, f->height, frame->data, frame->linesize) <= 0)
                    return false;
                // The number comes back as the packet's pts, from which the `write` callback in
                // findOrMakeProxy learns which frame it stores.
                frame->pts = f->number;
                frame->pict_type = AV_PICTURE_TYPE_NONE;
            }
            if (avcodec_send_frame(enc, f ? frame : nullptr) < 0)
                return false;
            for (;;) {
                const int rc = avcodec_receive_packet(enc, pkt);
                // The first means that the encoder wants another picture before it gives more, the
                // second that it is empty after the null frame. Neither is a failure.
                if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                    return true;
                if (rc < 0)
                    return false;
                // The packet is emptied right afterwards, so `out` must be done with its data when
                // it returns.
                const bool ok = out(pkt);
                av_packet_unref(pkt);
                if (!ok)
                    return false;
            }
        }
        AVCodecContext* enc = nullptr;
        AVPacket* pkt = nullptr;
        AVFrame* frame = nullptr;
        SwsContext* sws = nullptr;
    };
}

// Never builds anything. The conditions stop at the first that fails, and only the reader fills
// `why`: a missing file or a folder that is not accepted leaves it empty.
ProxyBuild findProxy(const QString& source, const ProxyOptions& options, std::int32_t frameCount)
{
    ProxyBuild result;
    const SourceIdentity id = SourceIdentity::of(source);
    const QString path = ProxyStore(options.folder, options.capBytes).pathFor(id);
    if (id.size < 0 || !ProxyStore::isOwnFolder(options.folder) || !QFile::exists(path)
        || !ProxyReader::open(path, id, frameCount, &result.why))
        return result;
    ProxyStore::touch(path);
    result.ok = true;
    result.path = path;
    result.bytes = QFile(path).size();
    return result;
}

// The checks come before the costly work: source, index, group length, note, existing proxy, then
// the build. `made` is set only for a proxy built by this call. A cancel is noticed while indexing
// and before each decoded chunk.
ProxyBuild findOrMakeProxy(const QString& source, const ProxyOptions& options,
    const std::function<bool()>& cancelled, const std::shared_ptr<const FrameIndex>& index)
{
    ProxyBuild result;
    auto stop = [&] { return cancelled && cancelled(); };
    const SourceIdentity id = SourceIdentity::of(source);
    if (id.size < 0) {
        result.why = QStringLiteral("%1 cannot be read").arg(source);
        return result;
    }
    FrameSource src;
    if (FrameError e = src.openIndexed(source, index, [&](int) { return !stop(); })) {
        result.why = e.message;
        return result;
    }
    const std::int32_t count = src.frameCount();
    std::int32_t longest = 0;
    // The number of frames from the start of the group up to and including `n`: frame 249 in a
    // group starting at 0 counts 250. The longest such run decides, as it is the slowest seek.
    for (std::int32_t n = 0; n < count; ++n)
        longest = std::max(longest, n - src.groupStart(n) + 1);
    if (longest < options.minSourceGroup) {
        result.why = QStringLiteral("its groups of pictures are short; seeks are quick without a proxy");
        return result;
    }

    if (const QString why = ProxyStore::makePrivateFolder(options.folder); !why.isEmpty()) {
        result.why = why;
        return result;
    }
    const ProxyStore store(options.folder, options.capBytes);
    const QString path = store.pathFor(id);
    // A proxy that outgrew the cap is not tried again for the same video and a cap no larger: a
    // note beside it says so.
    const QString tooLargeNote = path + QStringLiteral(".toolarge");
    // The blank at the end makes the prefix test compare whole numbers: "12 " does not match a
    // note that begins with "123 ". A source whose size or time has changed no longer matches its
    // note.
    const QByteArray noteText = QByteArray::number(static_cast<qlonglong>(id.size)) + ' '
        + QByteArray::number(static_cast<qlonglong>(id.modifiedMs)) + ' ';
    if (QFile note; readNote(note, tooLargeNote)) {
        // Enough for three 64-bit numbers of up to 20 characters each and the two blanks between
        // them.
        const QByteArray text = note.read(64);
        // A note written for a cap of 500 refuses caps of 500 and 400, but lets 600 try again.
        if (text.startsWith(noteText) && text.mid(noteText.size()).toLongLong() >= options.capBytes) {
            result.why = QStringLiteral("the proxy would be larger than the cache's cap");
            return result;
        }
    }
    QString why;
    if (QFile::exists(path)) {
        if (ProxyReader::open(path, id, count, &why)) {
            ProxyStore::touch(path);
            result.ok = true;
            result.path = path;
            result.bytes = QFile(path).size();
            return result;
        }
        QFile::remove(path); // stale or damaged: made again below
    }

    const auto [width, height] = proxySize(src.sourceWidth(), src.sourceHeight(), options);
    Encoder encoder;
    // Opened before the header is filled, since the codec id and the extradata are taken from the
    // open encoder.
    if (const QString e = encoder.open(width, height, std::max(1, options.groupFrames)); !e.isEmpty()) {
        result.why = e;
        return result;
    }
    ProxyHeader header;
    header.codecId = encoder.enc->codec_id;
    header.width = width;
    header.height = height;
    header.source = id;
    header.frameCount = count;
    if (encoder.enc->extradata_size > 0)
        header.extradata.assign(encoder.enc->extradata, encoder.enc->extradata + encoder.enc->extradata_size);
    ProxyWriter writer(path, header);
    bool tooLarge = false;
    // A proxy of exactly the cap's size is still accepted. `tooLarge` is kept apart from the
    // returned false so that the code after the loop can tell this case from a failed write.
    auto write = [&](const AVPacket* p) {
        if (!writer.add(
                static_cast<std::int32_t>(p->pts), (p->flags & AV_PKT_FLAG_KEY) != 0, p->data, p->size))
            return false;
        tooLarge = writer.bytes() > options.capBytes;
        return !tooLarge;
    };

    // The source decoded in order: each frame must be the next number (the index's count, in order).
    src.setOutputSize(width, height);
    // A skipped or repeated number fails the build, because packets are stored by frame number and
    // a seek would then show the wrong picture. After a failure the callback ignores further
    // frames, and the loop ends.
    std::int32_t expected = 0;
    bool failed = !writer.ok();
    for (std::int32_t first = 0; first < count && !failed; first += kChunk) {
        if (stop()) {
            result.why = QStringLiteral("cancelled");
            return result;
        }
        const std::int32_t last = std::min(first + kChunk, count) - 1;
        const FrameError e = src.decodeRange(first, last, [&](std::shared_ptr<const Frame> f) {
            if (failed || f->number != expected || !encoder.encode(f.get(), write)) {
                failed = true;
                return;
            }
            ++expected;
        });
        failed = failed || e;
    }
    // The order matters: the null frame brings out packets the encoder still holds, the count
    // catches frames that never came, and only then is the file finished.
    if (!failed)
        failed = !encoder.encode(nullptr, write) || expected != count || !writer.finish();
    if (failed) {
        // Only outgrowing the cap leaves a note; after other failures the next call tries again.
        // O_TRUNC replaces an older note, perhaps one for a smaller cap.
        if (tooLarge) {
            const int fd = ProxyStore::openNoFollow(tooLargeNote, O_WRONLY | O_CREAT | O_TRUNC);
            if (QFile note; fd >= 0 && note.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
                note.write(noteText + QByteArray::number(static_cast<qlonglong>(options.capBytes)));
            else if (fd >= 0)
                close(fd);
        }
        result.why = tooLarge ? QStringLiteral("the proxy would be larger than the cache's cap")
            : !writer.ok()    ? writer.error()
                              : QStringLiteral("the video did not decode in order to its last frame");
        return result;
    }
    // Room is made by removing the proxies used longest ago; the new one is checked like any other.
    store.evictToCap(path);
    if (!ProxyReader::open(path, id, count, &why)) {
        QFile::remove(path);
        result.why = why;
        return result;
    }
    result.ok = true;
    result.made = true;
    result.path = path;
    result.bytes = QFile(path).size();
    return result;
}

// The fields are filled before the thread starts, so no lock is needed here. The thread holds its
// own shared pointer, which keeps the state alive after the builder is gone.
ProxyBuilder::ProxyBuilder(
    QString source, std::int32_t frameCount, ProxyOptions options, std::shared_ptr<const FrameIndex> index)
    : m_state(std::make_shared<State>())
{
    m_state->source = std::move(source);
    m_state->frameCount = frameCount;
    m_state->options = std::move(options);
    m_state->index = std::move(index);
    std::thread([state = m_state] { run(state); }).detach();
}

// Does not wait for the thread, which ends when it next looks at `stop`. Setting the flag under
// the lock keeps it from falling between the thread's test and its sleep, where the wake-up would
// be missed.
ProxyBuilder::~ProxyBuilder()
{
    {
        const std::lock_guard lock(m_state->lock);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
}

// Empty as soon as a remake is asked for, even before the thread acts on it, because the file is
// about to be removed.
QString ProxyBuilder::readyPath() const
{
    const std::lock_guard lock(m_state->lock);
    return m_state->result.ok && !m_state->remake ? m_state->result.path : QString();
}

bool ProxyBuilder::finished() const
{
    const std::lock_guard lock(m_state->lock);
    return m_state->finished;
}

QString ProxyBuilder::why() const
{
    const std::lock_guard lock(m_state->lock);
    return m_state->result.why;
}

// May be called while a build is running: the flag stays set, and run begins another turn once
// that build's result is stored.
void ProxyBuilder::remake()
{
    {
        const std::lock_guard lock(m_state->lock);
        m_state->remake = true;
        m_state->finished = false;
    }
    m_state->wake.notify_all();
}

// Each turn gets one result, publishes it and sleeps until a stop or a remake. The work itself is
// done without the lock, so the query methods do not have to wait for a build.
void ProxyBuilder::run(const std::shared_ptr<State>& state)
{
    lowerPriority(false);
    const ProxyOptions& options = state->options;
    // `stop` is read after the gate returns, so a stop that came while the gate held the thread is
    // seen at once. As the cancel callback this runs between decoded frames too, which lets the
    // gate pause a build.
    const auto stopped = [&] {
        if (options.gate)
            options.gate();
        return state->stop.load();
    };
    bool first = true;
    for (;;) {
        ProxyBuild made;
        // Only the first turn looks first; later ones follow a remake, for which the old file has
        // been removed.
        if (first)
            made = findProxy(
                state->source, options, state->frameCount); // quick: no need to wait for idle time
        if (!made.ok && !stopped()) {
            lowerPriority(options.idleOnly);
            made = findOrMakeProxy(state->source, options, stopped, state->index);
        }
        first = false;
        std::unique_lock lock(state->lock);
        state->index.reset(); // a remade proxy is made from a fresh index: the file may have changed
        state->result = std::move(made);
        state->finished = true;
        // The condition is tested before sleeping, so a request made during the build is not lost.
        state->wake.wait(lock, [&] { return state->stop.load() || state->remake; });
        if (state->stop.load())
            return;
        // The file must be gone before the next turn, or findOrMakeProxy could open it
        // successfully and return it again.
        if (!state->result.path.isEmpty())
            QFile::remove(state->result.path); // damaged: made again
        state->result = {};
        state->remake = false;
    }
}

} // namespace rira
