/*
 * Builds a zip archive in memory. Each added file appends its local header, name and bytes to one
 * growing body and leaves a record of its checksum, sizes and offset. Finishing copies that body
 * and writes the directory and end record from those records, so it changes nothing and more files
 * can still be added afterwards.
 */
#include "log/zipwriter.h"

#include <zlib.h>

#include <optional>

namespace rira {

namespace {

    void put16(QByteArray& out, std::uint16_t value)
    {
        out.append(static_cast<char>(value & 0xff));
        out.append(static_cast<char>((value >> 8) & 0xff));
    }

    // Low half first, so 0x04034b50 goes out as the bytes 50 4b 03 04 whatever the host's byte
    // order.
    void put32(QByteArray& out, std::uint32_t value)
    {
        put16(out, static_cast<std::uint16_t>(value & 0xffff));
        put16(out, static_cast<std::uint16_t>(value >> 16));
    }

    // Raw deflate (no zlib header), as zip entries hold it; nothing when zlib fails (out of memory).
    std::optional<QByteArray> deflateRaw(const QByteArray& data)
    {
        z_stream stream {};
        if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return std::nullopt;
        // deflateBound gives the worst-case size for these settings, so one Z_FINISH call has room
        // to complete.
        QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = deflate(&stream, Z_FINISH);
        const auto written = static_cast<qsizetype>(stream.total_out);
        // Comes before the result is tested, so that zlib's state is freed on failure too.
        deflateEnd(&stream);
        if (result != Z_STREAM_END)
            return std::nullopt;
        out.truncate(written);
        return out;
    }

    constexpr std::uint16_t kVersionNeeded = 20; // deflate, plain folders
    constexpr std::uint16_t kUtf8Names = 1u << 11;

} // namespace

ZipWriter::ZipWriter(const QDateTime& modified)
{
    // The DOS form starts in 1980; an earlier clock is recorded as 1980-01-01.
    const QDate date = modified.date();
    const QTime time = modified.time();
    if (date.isValid() && date.year() >= 1980 && date.year() <= 2107) {
        // Year from bit 9, month from bit 5, day below: 2024-03-15 gives 44 << 9 | 3 << 5 | 15 =
        // 0x586f. Seven bits of year end the range at 2107.
        m_dosDate
            = static_cast<std::uint16_t>(((date.year() - 1980) << 9) | (date.month() << 5) | date.day());
        // Seconds are halved to fit five bits: 59 is held as 29 and reads back as 58.
        m_dosTime
            = static_cast<std::uint16_t>((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    } else {
        // Month and day count from 1, so zero would be no date. Invalid dates and those after 2107
        // land here too, with the time left at midnight.
        m_dosDate = (1 << 5) | 1;
    }
}

void ZipWriter::addFile(const QString& name, const QByteArray& data, Method method)
{
    Entry entry;
    entry.name = name.toUtf8();
    // Taken over the uncompressed data, whichever method is used.
    entry.crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0),
        reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
    entry.size = static_cast<std::uint32_t>(data.size());
    // Read before anything of this entry is appended, so it is where the local header starts.
    entry.offset = static_cast<std::uint32_t>(m_body.size());
    // An entry that cannot be compressed is stored as it is: the archive stays valid.
    std::optional<QByteArray> packed;
    if (method == Method::Deflated)
        packed = deflateRaw(data);
    // Records what was done, not what was asked for: readers choose how to unpack by this field.
    entry.method = packed ? Method::Deflated : Method::Stored;
    const QByteArray& stored = packed ? *packed : data;
    entry.compressedSize = static_cast<std::uint32_t>(stored.size());

    put32(m_body, 0x04034b50);
    put16(m_body, kVersionNeeded);
    put16(m_body, kUtf8Names);
    put16(m_body, static_cast<std::uint16_t>(entry.method));
    put16(m_body, m_dosTime);
    put16(m_body, m_dosDate);
    put32(m_body, entry.crc);
    put32(m_body, entry.compressedSize);
    put32(m_body, entry.size);
    put16(m_body, static_cast<std::uint16_t>(entry.name.size()));
    put16(m_body, 0); // no extra field: "mimetype" must be readable at a fixed offset
    m_body.append(entry.name);
    m_body.append(stored);
    m_entries.push_back(entry);
}

QByteArray ZipWriter::finish() const
{
    QByteArray out = m_body;
    // The body opens the archive, so the recorded offsets hold unchanged and the directory starts
    // where it ends.
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    for (const Entry& entry : m_entries) {
        put32(out, 0x02014b50);
        put16(out, kVersionNeeded); // made by: MS-DOS attributes, version 2.0
        put16(out, kVersionNeeded);
        put16(out, kUtf8Names);
        put16(out, static_cast<std::uint16_t>(entry.method));
        put16(out, m_dosTime);
        put16(out, m_dosDate);
        put32(out, entry.crc);
        put32(out, entry.compressedSize);
        put32(out, entry.size);
        put16(out, static_cast<std::uint16_t>(entry.name.size()));
        put16(out, 0); // extra field
        put16(out, 0); // comment
        put16(out, 0); // disk number
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, entry.offset);
        out.append(entry.name);
    }
    // Must be measured before the end record is appended, which is not part of the directory.
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directoryOffset;
    put32(out, 0x06054b50);
    put16(out, 0); // this disk
    put16(out, 0); // disk holding the directory
    // Entries on this disk, then in total: equal, as there is one disk.
    put16(out, static_cast<std::uint16_t>(m_entries.size()));
    put16(out, static_cast<std::uint16_t>(m_entries.size()));
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, 0); // comment
    return out;
}

} // namespace rira
