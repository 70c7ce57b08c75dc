/*
 * Walks an archive front to back, using the sizes in each local header to compute where the next
 * one starts. Stored data is copied and deflated data goes through inflateRaw; either must then
 * match the header's size and CRC before the entry is added. The first failure sets the error and
 * ends the walk, leaving the entries read before it in the result.
 */
#include "ziptestreader.h"

#include <zlib.h>

namespace rira::test {

namespace {

    std::uint32_t get16(const QByteArray& b, qsizetype at)
    {
        // The casts keep bytes of 0x80 and above from being sign-extended. Bytes 0x50, 0x4b give
        // 0x4b50. The caller checks the bounds.
        return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
    }

    std::uint32_t get32(const QByteArray& b, qsizetype at)
    {
        return get16(b, at) | (get16(b, at + 2) << 16);
    }

    std::optional<QByteArray> inflateRaw(const QByteArray& packed, qsizetype size)
    {
        QByteArray out(size, '\0');
        z_stream stream {};
        // Negative window bits select raw deflate, since zip entries carry no zlib header or
        // trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return std::nullopt;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
        stream.avail_in = static_cast<uInt>(packed.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_FINISH);
        // The buffer is exactly the declared size, so longer data cannot reach Z_STREAM_END and
        // shorter data fails the total_out test.
        const bool complete = result == Z_STREAM_END && stream.total_out == static_cast<uLong>(size);
        inflateEnd(&stream);
        if (!complete)
            return std::nullopt;
        return out;
    }

} // namespace

const ZipEntry* ZipReadResult::find(const QString& name) const
{
    // The first of several equal names wins. The pointer refers into entries, so it lasts only
    // while that vector is unchanged.
    for (const ZipEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

ZipReadResult ReadZip(const QByteArray& archive)
{
    ZipReadResult result;
    qsizetype at = 0;
    while (at + 4 <= archive.size() && get32(archive, at) == 0x04034b50) {
        if (at + 30 > archive.size()) {
            result.error = QStringLiteral("local header cut short at %1").arg(at);
            return result;
        }
        ZipEntry entry;
        entry.headerOffset = at;
        entry.method = static_cast<int>(get16(archive, at + 8));
        const std::uint32_t crc = get32(archive, at + 14);
        const qsizetype packedSize = get32(archive, at + 18);
        const qsizetype size = get32(archive, at + 22);
        const qsizetype nameLength = get16(archive, at + 26);
        const qsizetype extraLength = get16(archive, at + 28);
        // With a header at 0, an 8-byte name and no extra field, data starts at 38; 39 packed
        // bytes put the next header at 77.
        const qsizetype dataAt = at + 30 + nameLength + extraLength;
        if (dataAt + packedSize > archive.size()) {
            result.error = QStringLiteral("entry at %1 runs past the end").arg(at);
            return result;
        }
        entry.name = QString::fromUtf8(archive.mid(at + 30, nameLength));
        const QByteArray packed = archive.mid(dataAt, packedSize);
        if (entry.method == 0) {
            entry.data = packed;
        } else if (entry.method == 8) {
            const auto data = inflateRaw(packed, size);
            if (!data) {
                result.error = QStringLiteral("%1 does not inflate").arg(entry.name);
                return result;
            }
            entry.data = *data;
        } else {
            result.error = QStringLiteral("%1 has method %2").arg(entry.name).arg(entry.method);
            return result;
        }
        const auto actualCrc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0),
            reinterpret_cast<const Bytef*>(entry.data.constData()), static_cast<uInt>(entry.data.size())));
        if (entry.data.size() != size || actualCrc != crc) {
            result.error = QStringLiteral("%1 has a wrong size or CRC").arg(entry.name);
            return result;
        }
        result.entries.push_back(entry);
        at = dataAt + packedSize;
    }
    // Empty input ends here too, as an error at offset 0.
    if (at + 4 > archive.size() || get32(archive, at) != 0x02014b50)
        result.error = QStringLiteral("no central directory after the entries (offset %1)").arg(at);
    return result;
}

} // namespace rira::test
