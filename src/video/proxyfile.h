// A proxy: a small copy of a video at display size with short groups, so that any frame of it
// decodes in a few milliseconds. It is made from the exact sequential decode of the source, so
// frame n of the proxy is frame n of the source; every picture in it carries the number of its
// source frame, and the file names the source it was made from (size, modification time and a
// hash of its first and last bytes). The source stays the truth for every frame number reported:
// a proxy only shows a frame while the exact one is decoded.
//
// File layout (little-endian): a header (magic, version, codec, picture size, the source's
// identity, frame count, codec set-up bytes), the coded pictures one after another, an index (per
// frame: position, size, CRC-32 of its bytes, source frame number, keyframe flag) and a trailer
// (index position, CRC-32 of the index, end magic). A file that is cut short, altered or made for
// another source fails the checks and is never shown.
#pragma once

#include "framesource.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QFile;

namespace rira {

// What a proxy file says about the source it was made from.
struct SourceIdentity {
    std::int64_t size = -1;
    std::int64_t modifiedMs = 0; // modification time, ms since the epoch
    std::uint64_t contentHash = 0; // of the first and last 64 KiB
    QString path; // absolute; part of the proxy's file name only

    // The identity of the file at `path` now; size -1 when it cannot be read.
    static SourceIdentity of(const QString& path);
    bool sameFile(const SourceIdentity& other) const
    {
        return size == other.size && modifiedMs == other.modifiedMs && contentHash == other.contentHash;
    }
    // Names the proxy of this file in a cache folder (16 hex digits of a hash of its path; the
    // rest of the identity is checked inside the proxy).
    QString key() const;
};

struct ProxyHeader {
    int codecId = 0; // AVCodecID
    int width = 0;
    int height = 0;
    SourceIdentity source;
    std::int32_t frameCount = 0;
    std::vector<std::uint8_t> extradata;
};

// One picture of a proxy, as its index on disk lists it.
struct ProxyIndexEntry {
    std::int64_t offset;
    std::uint32_t size;
    std::uint32_t crc;
    std::int32_t frame;
    bool key;
};

// Writes a proxy atomically: nothing is at `path` until finish() succeeds (a half-written proxy is
// never there to be read).
class ProxyWriter {
public:
    ProxyWriter(const QString& path, const ProxyHeader& header);
    ~ProxyWriter(); // without finish(), the file is dropped
    ProxyWriter(const ProxyWriter&) = delete;
    ProxyWriter& operator=(const ProxyWriter&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // The coded picture of source frame `frame`; frames come in increasing order, 0 first.
    bool add(std::int32_t frame, bool key, const std::uint8_t* data, int size);
    std::int64_t bytes() const { return m_bytes; }
    // Writes the index, flushes to disk and puts the file in place; false (and nothing there)
    // when the frames added do not number exactly 0..frameCount-1.
    bool finish();

private:
    using Entry = ProxyIndexEntry;
    bool write(const void* data, std::int64_t size);

    void drop(); // closes and removes the temporary file

    std::unique_ptr<QFile> m_file; // a temporary file beside `m_path`, renamed into place at the end
    QString m_path;
    QString m_temp;
    ProxyHeader m_header;
    std::vector<Entry> m_index;
    std::int64_t m_bytes = 0;
    QString m_error;
};

// Reads frames of a proxy; one thread at a time.
class ProxyReader {
public:
    ~ProxyReader();
    ProxyReader(const ProxyReader&) = delete;
    ProxyReader& operator=(const ProxyReader&) = delete;

    // Opens the proxy at `path` when it was made from `source` (as it is now) and holds exactly
    // `frameCount` frames numbered 0..frameCount-1; else null, and `why` says what did not match.
    static std::unique_ptr<ProxyReader> open(
        const QString& path, const SourceIdentity& source, std::int32_t frameCount, QString* why = nullptr);

    std::int32_t frameCount() const { return static_cast<std::int32_t>(m_index.size()); }
    int width() const { return m_header.width; }
    int height() const { return m_header.height; }
    const ProxyHeader& header() const { return m_header; }

    // Frame n at width x height (0 = the proxy's own size), 32-bit BGRX like FrameSource's. A
    // picture whose bytes fail their check, or that decodes as another frame, is an error and
    // marks the proxy damaged.
    FrameResult getFrame(std::int32_t n, int width = 0, int height = 0);
    bool damaged() const { return m_damaged; }

private:
    struct Impl;
    using Entry = ProxyIndexEntry;
    ProxyReader();
    FrameError sendPicture(std::int32_t n);
    FrameError fail(const QString& what);

    std::unique_ptr<Impl> d;
    ProxyHeader m_header;
    std::vector<Entry> m_index;
    std::int32_t m_next = -1; // the picture the decoder takes next without starting again
    bool m_damaged = false;
};

} // namespace rira
