// A minimal zip archive builder, enough for an OpenDocument package: entries are added in order
// (so that "mimetype" can come first) and the archive is produced in memory.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace rira {

class ZipWriter {
public:
    enum class Method : std::uint16_t { Stored = 0, Deflated = 8 };

    // `modified` is recorded as every entry's time (local time, two-second steps).
    explicit ZipWriter(const QDateTime& modified = QDateTime::currentDateTime());

    // Adds one file. Names are ASCII paths with '/' between folders.
    void addFile(const QString& name, const QByteArray& data, Method method);

    // The whole archive: local entries, central directory, end record. Entry count and sizes
    // stay well inside the limits of the classic format for a log (no Zip64).
    QByteArray finish() const;

private:
    struct Entry {
        QByteArray name;
        Method method;
        std::uint32_t crc;
        std::uint32_t compressedSize;
        std::uint32_t size;
        std::uint32_t offset;
    };

    std::uint16_t m_dosTime = 0;
    std::uint16_t m_dosDate = 0;
    QByteArray m_body;
    std::vector<Entry> m_entries;
};

} // namespace rira
