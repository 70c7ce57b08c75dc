// Reads back a zip archive entry by entry from its local headers, checking each entry's CRC, so
// that the saved OpenDocument package can be examined without an outside tool.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace rira::test {

struct ZipEntry {
    QString name;
    int method = 0;
    qsizetype headerOffset = 0;
    QByteArray data; // uncompressed
};

// The entries in archive order, or a description of the first thing that is wrong.
struct ZipReadResult {
    std::vector<ZipEntry> entries;
    QString error;
    const ZipEntry* find(const QString& name) const;
};

ZipReadResult ReadZip(const QByteArray& archive);

} // namespace rira::test
