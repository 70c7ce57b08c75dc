/*
 * Writes and reads the proxy container, with one byte layout shared by both directions. The writer
 * streams header and pictures into a temporary file while it gathers an index in memory, then
 * appends index and trailer and renames the file into place. The reader goes the other way:
 * header, trailer, index, and only then a decoder, so a mismatch is found before any picture is
 * decoded. After that, pictures are read on demand, checked against their CRC, and decoded forward
 * from a keyframe. The decoder's position carries over between calls, which makes stepping forward
 * cheap.
 */
#include "proxyfile.h"
#include "proxystore.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/crc.h>
#include <libswscale/swscale.h>
}

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace rira {

namespace {
    constexpr char kMagic[8] = { 'R', 'I', 'R', 'A', 'P', 'R', 'X', '1' };
    constexpr char kEndMagic[8] = { 'R', 'I', 'R', 'A', 'E', 'N', 'D', '1' };
    constexpr std::uint32_t kVersion = 1;
    // Bytes per index entry on disk, 21, in the order finish() writes them: offset, size, CRC,
    // frame number, key flag. The reader computes the index's length and place from this, so it
    // must change together with finish() and open().
    constexpr int kEntryBytes = 8 + 4 + 4 + 4 + 1;
    constexpr int kTrailerBytes = 8 + 4 + 8;
    constexpr qint64 kHashedBytes = 64 * 1024;
    // Bounds what open() reads and allocates on the word of a header: 1 MiB of codec set-up bytes.
    constexpr std::uint32_t kMaxExtradata = 1 << 20;
    constexpr int kMaxSide = 8192;

    // Starts from 0 and does no final inversion, so the values differ from those of zlib's crc32()
    // for the same bytes. Writer and reader must both go through here.
    std::uint32_t crc32(const void* data, std::size_t size)
    {
        return av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0, static_cast<const std::uint8_t*>(data), size);
    }

    // Little-endian fields.
    class Out {
    public:
        QByteArray bytes;
        void u8(std::uint8_t v) { bytes.append(static_cast<char>(v)); }
        void u32(std::uint32_t v)
        {
            // Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02
            // 01.
            for (int i = 0; i < 4; ++i)
                u8(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        void u64(std::uint64_t v)
        {
            for (int i = 0; i < 8; ++i)
                u8(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        void raw(const void* p, std::size_t n)
        {
            if (n > 0)
                bytes.append(static_cast<const char*>(p), static_cast<qsizetype>(n));
        }
    };

    // Reads the fields back with a bounds check on each. A read past the end yields 0 and clears
    // ok() for good, so a run of fields can be read first and checked once afterwards. It keeps a
    // reference to the array, which must outlive it.
    class In {
    public:
        explicit In(const QByteArray& b)
            : m_b(b)
        {
        }
        bool ok() const { return m_ok; }
        std::uint8_t u8()
        {
            if (m_at + 1 > m_b.size()) {
                m_ok = false;
                return 0;
            }
            return static_cast<std::uint8_t>(m_b[m_at++]);
        }
        std::uint32_t u32()
        {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v |= std::uint32_t(u8()) << (8 * i);
            return v;
        }
        std::uint64_t u64()
        {
            std::uint64_t v = 0;
            for (int i = 0; i < 8; ++i)
                v |= std::uint64_t(u8()) << (8 * i);
            return v;
        }
        bool raw(void* p, std::size_t n)
        {
            if (n == 0)
                return true;
            // On too few bytes nothing is copied and the position stays put, so the caller's
            // buffer keeps its former content; the result has to be checked before the buffer is
            // used.
            if (m_at + static_cast<qsizetype>(n) > m_b.size())
                return m_ok = false;
            std::memcpy(p, m_b.constData() + m_at, n);
            m_at += static_cast<qsizetype>(n);
            return true;
        }
        qsizetype at() const { return m_at; }

    private:
        const QByteArray& m_b;
        qsizetype m_at = 0;
        bool m_ok = true;
    };

    // The fixed part takes 56 bytes and the codec set-up bytes follow it, so with 40 of those the
    // first picture starts at offset 96. The source's path is not stored. open() reads the fields
    // in this same order; a change here needs one there and a new kVersion.
    QByteArray headerBytes(const ProxyHeader& h)
    {
        Out o;
        o.raw(kMagic, sizeof kMagic);
        o.u32(kVersion);
        o.u32(static_cast<std::uint32_t>(h.codecId));
        o.u32(static_cast<std::uint32_t>(h.width));
        o.u32(static_cast<std::uint32_t>(h.height));
        o.u64(static_cast<std::uint64_t>(h.source.size));
        o.u64(static_cast<std::uint64_t>(h.source.modifiedMs));
        o.u64(h.source.contentHash);
        o.u32(static_cast<std::uint32_t>(h.frameCount));
        o.u32(static_cast<std::uint32_t>(h.extradata.size()));
        o.raw(h.extradata.data(), h.extradata.size());
        return o.bytes;
    }
}

SourceIdentity SourceIdentity::of(const QString& path)
{
    SourceIdentity id;
    const QFileInfo info(path);
    id.path = info.absoluteFilePath();
    QFile f(path);
    // The path is already set at this point, so key() works even for a file that cannot be read;
    // size stays -1 to tell the caller.
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        return id;
    id.size = f.size();
    id.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(f.read(kHashedBytes));
    // The second read never overlaps the first. A 100 KiB file seeks to max(36, 64) = 64 KiB and
    // hashes the remaining 36 KiB, so it is covered whole; a 1 MiB file seeks to 960 KiB. Up to 64
    // KiB the first read has taken everything. In larger files a change in the middle shows only
    // through size or modification time.
    if (id.size > kHashedBytes && f.seek(std::max<qint64>(id.size - kHashedBytes, kHashedBytes)))
        hash.addData(f.read(kHashedBytes));
    const QByteArray digest = hash.result();
    // Keeps the first 8 of the digest's 20 bytes.
    std::memcpy(&id.contentHash, digest.constData(), sizeof id.contentHash);
    return id;
}

QString SourceIdentity::key() const
{
    // By path alone: a changed video finds its old proxy in the same place, sees that the
    // identity in it differs and replaces it, so no stale proxy lingers.
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).left(8).toHex());
}

// Writing.

ProxyWriter::ProxyWriter(const QString& path, const ProxyHeader& header)
    : m_file(std::make_unique<QFile>())
    , m_path(path)
    , m_header(header)
{
    // A negative count would turn into a huge size_t and make reserve() throw; finish() rejects
    // such a count later.
    m_index.reserve(static_cast<std::size_t>(std::max(header.frameCount, 0)));
    // A name of its own, made exclusively (never an existing file or a link planted there), in the
    // same folder so that the rename at the end is atomic.
    QByteArray name = QFile::encodeName(path) + ".XXXXXX";
    // Replaces the X's in `name` itself, so from here on it holds the real file name, which the
    // clean-up below and m_temp rely on.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0 || !m_file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        m_error = QStringLiteral("%1 cannot be written (%2)").arg(path, qt_error_string(errno));
        if (fd >= 0) {
            close(fd);
            unlink(name.constData());
        }
        return;
    }
    // Set only once the file is open: a non-empty m_temp means there is a temporary file that
    // drop() must remove.
    m_temp = QFile::decodeName(name);
    const QByteArray h = headerBytes(header);
    write(h.constData(), h.size());
}

ProxyWriter::~ProxyWriter()
{
    drop();
}

// Can be called repeatedly. After a successful finish() m_temp is empty, so the destructor's call
// leaves the finished proxy alone.
void ProxyWriter::drop()
{
    if (m_file->isOpen())
        m_file->close();
    if (!m_temp.isEmpty())
        unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
}

// The single way bytes reach the file, which keeps m_bytes equal to the current file position;
// add() and finish() take their offsets from it. The first failure sets the error and removes the
// file, and later calls then return false at once.
bool ProxyWriter::write(const void* data, std::int64_t size)
{
    if (!ok())
        return false;
    if (m_file->write(static_cast<const char*>(data), size) != size) {
        m_error = QStringLiteral("%1 cannot be written (%2)").arg(m_path, m_file->errorString());
        drop();
        return false;
    }
    m_bytes += size;
    return true;
}

bool ProxyWriter::add(std::int32_t frame, bool key, const std::uint8_t* data, int size)
{
    if (!ok())
        return false;
    // The index holds one entry per frame so far, so its size is the next frame number due. A gap,
    // a repeat, an empty picture or a first picture that is not a keyframe ends the whole proxy,
    // since open() would refuse such an index.
    const std::int32_t expected = static_cast<std::int32_t>(m_index.size());
    if (frame != expected || size <= 0 || (expected == 0 && !key)) {
        m_error
            = QStringLiteral("the proxy received frame %1 where frame %2 was due").arg(frame).arg(expected);
        drop();
        return false;
    }
    // Taken before the write, which moves m_bytes past the picture.
    const std::int64_t at = m_bytes;
    if (!write(data, size))
        return false;
    m_index.push_back(
        { at, static_cast<std::uint32_t>(size), crc32(data, static_cast<std::size_t>(size)), frame, key });
    return true;
}

bool ProxyWriter::finish()
{
    if (!ok())
        return false;
    if (static_cast<std::int32_t>(m_index.size()) != m_header.frameCount) {
        m_error = QStringLiteral("the proxy holds %1 frames, the video %2")
                      .arg(m_index.size())
                      .arg(m_header.frameCount);
        drop();
        return false;
    }
    Out index;
    for (const Entry& e : m_index) {
        index.u64(static_cast<std::uint64_t>(e.offset));
        index.u32(e.size);
        index.u32(e.crc);
        index.u32(static_cast<std::uint32_t>(e.frame));
        index.u8(e.key ? 1 : 0);
    }
    Out trailer;
    // m_bytes still excludes the index here, so it is the index's start. Both blocks are built
    // before either is written; building the trailer after writing the index would store the wrong
    // position.
    trailer.u64(static_cast<std::uint64_t>(m_bytes));
    trailer.u32(crc32(index.bytes.constData(), static_cast<std::size_t>(index.bytes.size())));
    trailer.raw(kEndMagic, sizeof kEndMagic);
    if (!write(index.bytes.constData(), index.bytes.size())
        || !write(trailer.bytes.constData(), trailer.bytes.size()))
        return false;
    // On disk before it is put in place; the rename replaces a link at the name, never follows it.
    const QByteArray temp = QFile::encodeName(m_temp);
    const QByteArray final = QFile::encodeName(m_path);
    // The order matters: flush() hands Qt's buffer to the system, fsync() puts it on disk, and
    // only then does the rename make it visible. Renaming earlier could leave the final name on an
    // incomplete file after a power cut.
    if (!m_file->flush() || fsync(m_file->handle()) != 0
        || rename(temp.constData(), final.constData()) != 0) {
        m_error = QStringLiteral("%1 cannot be written (%2)").arg(m_path, qt_error_string(errno));
        drop();
        return false;
    }
    m_file->close();
    // The temporary name no longer belongs to this writer, so drop() must not unlink it.
    m_temp.clear();
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    // Failing to open or sync the folder does not fail finish(): the proxy is already in place.
    if (const int dir = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir); // the rename itself on disk
        close(dir);
    }
    return true;
}

// Reading.

struct ProxyReader::Impl {
    QFile file;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* sws = nullptr;
    // The free functions accept null, so a reader abandoned halfway through open() is cleaned up
    // here too.
    ~Impl()
    {
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
    }
};

ProxyReader::ProxyReader()
    : d(std::make_unique<Impl>())
{
}

ProxyReader::~ProxyReader() = default;

std::unique_ptr<ProxyReader> ProxyReader::open(
    const QString& path, const SourceIdentity& source, std::int32_t frameCount, QString* why)
{
    auto fail = [&](const QString& text) {
        if (why)
            *why = QStringLiteral("the proxy %1 %2").arg(path, text);
        return std::unique_ptr<ProxyReader>();
    };
    std::unique_ptr<ProxyReader> r(new ProxyReader());
    QFile& f = r->d->file;
    const int fd = ProxyStore::openNoFollow(path, O_RDONLY);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            close(fd);
        return fail(QStringLiteral("cannot be read (or is not a plain file)"));
    }
    const qint64 fileSize = f.size();
    // Room for the 56 fixed bytes and the largest set-up data allowed. A shorter file simply
    // returns fewer bytes, and `in` reports the lack.
    const QByteArray head = f.read(64 + kMaxExtradata);
    In in(head);
    char magic[8] = {};
    in.raw(magic, sizeof magic);
    if (!in.ok() || std::memcmp(magic, kMagic, sizeof magic) != 0 || in.u32() != kVersion)
        return fail(QStringLiteral("is not a proxy of this version"));
    ProxyHeader& h = r->m_header;
    h.codecId = static_cast<int>(in.u32());
    h.width = static_cast<int>(in.u32());
    h.height = static_cast<int>(in.u32());
    h.source.size = static_cast<std::int64_t>(in.u64());
    h.source.modifiedMs = static_cast<std::int64_t>(in.u64());
    h.source.contentHash = in.u64();
    h.frameCount = static_cast<std::int32_t>(in.u32());
    const std::uint32_t extra = in.u32();
    if (!in.ok() || extra > kMaxExtradata)
        return fail(QStringLiteral("has a damaged header"));
    h.extradata.resize(extra);
    if (!in.raw(h.extradata.data(), extra))
        return fail(QStringLiteral("has a damaged header"));
    // The first byte after the header; no index entry may point before it.
    const qint64 dataStart = in.at();
    if (!h.source.sameFile(source))
        return fail(QStringLiteral("was made from another version of the video"));
    if (frameCount <= 0)
        return fail(QStringLiteral("is for a video without frames"));
    if (h.frameCount != frameCount)
        return fail(QStringLiteral("holds %1 frames, the video %2").arg(h.frameCount).arg(frameCount));
    if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide)
        return fail(QStringLiteral("has a damaged header"));

    // The trailer, then the index it points at.
    const qint64 indexBytes = static_cast<qint64>(frameCount) * kEntryBytes;
    // The index length comes from the caller's frame count, which the header has just matched, and
    // is computed in 64 bits. Comparing it with the file size first keeps the read below from
    // asking for more than the file has.
    if (fileSize < dataStart + indexBytes + kTrailerBytes || !f.seek(fileSize - kTrailerBytes))
        return fail(QStringLiteral("is cut short"));
    const QByteArray tail = f.read(kTrailerBytes);
    In t(tail);
    const auto indexAt = static_cast<qint64>(t.u64());
    const std::uint32_t indexCrc = t.u32();
    t.raw(magic, sizeof magic);
    if (!t.ok() || std::memcmp(magic, kEndMagic, sizeof magic) != 0
        || indexAt != fileSize - indexBytes - kTrailerBytes)
        return fail(QStringLiteral("is cut short"));
    if (!f.seek(indexAt))
        return fail(QStringLiteral("cannot be read"));
    const QByteArray indexData = f.read(indexBytes);
    if (indexData.size() != indexBytes
        || crc32(indexData.constData(), static_cast<std::size_t>(indexBytes)) != indexCrc)
        return fail(QStringLiteral("has a damaged index"));
    In ix(indexData);
    r->m_index.resize(static_cast<std::size_t>(frameCount));
    for (std::int32_t n = 0; n < frameCount; ++n) {
        Entry& e = r->m_index[static_cast<std::size_t>(n)];
        e.offset = static_cast<std::int64_t>(ix.u64());
        e.size = ix.u32();
        e.crc = ix.u32();
        e.frame = static_cast<std::int32_t>(ix.u32());
        e.key = ix.u8() != 0;
        // Subtracting the size from indexAt, instead of adding it to the offset, avoids overflow
        // with an extreme offset. Frame 0 must be a keyframe because getFrame()'s backward search
        // stops there.
        if (e.frame != n || e.offset < dataStart || e.size == 0 || e.offset > indexAt - e.size
            || (n == 0 && !e.key))
            return fail(QStringLiteral("has a damaged index"));
    }

    // Only what the proxy maker writes: any other decoder would be handed bytes nobody checked.
    const AVCodec* codec = h.codecId == AV_CODEC_ID_H264 || h.codecId == AV_CODEC_ID_MPEG4
        ? avcodec_find_decoder(static_cast<AVCodecID>(h.codecId))
        : nullptr;
    if (!codec)
        return fail(QStringLiteral("is in a format the proxy maker does not write"));
    Impl& d = *r->d;
    d.dec = avcodec_alloc_context3(codec);
    d.dec->width = h.width;
    d.dec->height = h.height;
    d.dec->thread_count = 1; // a few small pictures: threads would only add their start-up delay
    d.dec->flags |= AV_CODEC_FLAG_LOW_DELAY; // pictures come out as they go in (no B pictures)
    if (!h.extradata.empty()) {
        // libavcodec may read beyond the set-up bytes, hence the zeroed padding. It must come from
        // av_mallocz because the context frees it with FFmpeg's own allocator.
        d.dec->extradata
            = static_cast<std::uint8_t*>(av_mallocz(h.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(d.dec->extradata, h.extradata.data(), h.extradata.size());
        d.dec->extradata_size = static_cast<int>(h.extradata.size());
    }
    if (avcodec_open2(d.dec, codec, nullptr) < 0)
        return fail(QStringLiteral("cannot be decoded"));
    d.pkt = av_packet_alloc();
    d.frame = av_frame_alloc();
    return r;
}

// For faults of the file itself. The mark is permanent: getFrame() refuses every later request on
// this reader. Errors such as lack of memory or a failed conversion are returned without coming
// through here, so they do not condemn the proxy.
FrameError ProxyReader::fail(const QString& what)
{
    m_damaged = true;
    m_next = -1;
    return { FrameErrorKind::CannotDecode, QStringLiteral("the proxy %1 %2").arg(d->file.fileName(), what) };
}

FrameError ProxyReader::sendPicture(std::int32_t n)
{
    const Entry& e = m_index[static_cast<std::size_t>(n)];
    if (av_new_packet(d->pkt, static_cast<int>(e.size)) < 0)
        return { FrameErrorKind::CannotDecode, QStringLiteral("out of memory") };
    if (!d->file.seek(e.offset) || d->file.read(reinterpret_cast<char*>(d->pkt->data), e.size) != e.size) {
        av_packet_unref(d->pkt);
        return fail(QStringLiteral("cannot be read at frame %1").arg(n));
    }
    if (crc32(d->pkt->data, e.size) != e.crc) {
        av_packet_unref(d->pkt);
        return fail(QStringLiteral("is damaged at frame %1").arg(n));
    }
    // The frame number travels through the decoder as the timestamp, and getFrame() recognises the
    // picture by it when it comes out.
    d->pkt->pts = e.frame;
    if (e.key)
        d->pkt->flags |= AV_PKT_FLAG_KEY;
    // getFrame() calls this only after the decoder has asked for more input, so a refusal here is
    // not a full queue and counts as damage.
    const int rc = avcodec_send_packet(d->dec, d->pkt);
    av_packet_unref(d->pkt);
    if (rc < 0)
        return fail(QStringLiteral("cannot be decoded at frame %1").arg(n));
    return {};
}

FrameResult ProxyReader::getFrame(std::int32_t n, int width, int height)
{
    if (m_damaged)
        return { nullptr, { FrameErrorKind::CannotDecode, QStringLiteral("the proxy is damaged") } };
    if (n < 0 || n >= frameCount())
        return { nullptr,
            { FrameErrorKind::CannotDecode, QStringLiteral("frame %1 is outside the proxy").arg(n) } };
    std::int32_t from = n;
    while (from > 0 && !m_index[static_cast<std::size_t>(from)].key)
        --from;
    // Start again at the keyframe when the decoder has no position, is already past n, or when a
    // later keyframe makes the pictures between useless. With keyframes at 0, 8, 16 and m_next 11:
    // frame 13 continues with 11, 12, 13; frame 17 restarts at 16; frame 10 restarts at 8.
    if (m_next < 0 || n < m_next || from > m_next) {
        avcodec_flush_buffers(d->dec);
        m_next = from;
    }
    bool draining = false;
    for (;;) {
        // Output is taken before more input is given, and a packet is sent only on EAGAIN.
        // Pictures before n were needed just as references and are discarded.
        const int rc = avcodec_receive_frame(d->dec, d->frame);
        if (rc == 0) {
            const std::int64_t got = d->frame->pts;
            if (got < n) {
                av_frame_unref(d->frame);
                continue;
            }
            if (got != n) {
                av_frame_unref(d->frame);
                return { nullptr, fail(QStringLiteral("gave frame %1 for frame %2").arg(got).arg(n)) };
            }
            break;
        }
        // While draining there is no more input to give, so any answer but a picture means n is
        // not coming.
        if (rc != AVERROR(EAGAIN) || draining) {
            return { nullptr, fail(QStringLiteral("cannot be decoded at frame %1").arg(n)) };
        }
        if (m_next <= n) {
            if (FrameError e = sendPicture(m_next))
                return { nullptr, e };
            ++m_next;
        } else {
            // Every picture up to n is in and n has not come out: drain, then start again next time.
            avcodec_send_packet(d->dec, nullptr);
            draining = true;
        }
    }
    // A drained decoder takes no packets until it is flushed, and the flush loses its references,
    // so the next request has to begin at a keyframe.
    if (draining) {
        avcodec_flush_buffers(d->dec);
        m_next = -1;
    }

    AVFrame* f = d->frame;
    // Width and height fall back to the decoded picture's size separately; nothing here keeps the
    // proportions.
    const int w = width > 0 ? width : f->width;
    const int h = height > 0 ? height : f->height;
    // Reuses the converter while sizes and format stay the same and replaces it when they change.
    d->sws = sws_getCachedContext(d->sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d->sws) {
        av_frame_unref(f);
        return { nullptr,
            { FrameErrorKind::CannotDecode, QStringLiteral("the proxy's pictures cannot be converted") } };
    }
    auto out = std::make_shared<Frame>();
    out->number = n;
    out->width = w;
    out->height = h;
    // Rows are packed without padding: 960 pixels give 3840 bytes.
    out->pitch = w * 4;
    out->data.resize(static_cast<std::size_t>(out->pitch) * static_cast<std::size_t>(h));
    std::uint8_t* dst[4] = { out->data.data(), nullptr, nullptr, nullptr };
    int dstStride[4] = { out->pitch, 0, 0, 0 };
    const int rows = sws_scale(d->sws, f->data, f->linesize, 0, f->height, dst, dstStride);
    av_frame_unref(f);
    if (rows <= 0)
        return { nullptr,
            { FrameErrorKind::CannotDecode, QStringLiteral("the proxy's pictures cannot be converted") } };
    return { std::move(out), {} };
}

} // namespace rira
