/*
 * Writes the tests' export files to disk, in a temporary folder that is removed together with its
 * ExportFolder. Text usually comes from Lines and goes to write, which compresses it in memory
 * first when asked. A truncated file is compressed, cut and then written as plain bytes. A file
 * that cannot be opened, or a failed compression, throws and so fails the test.
 */
#include "gazefixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <stdexcept>

namespace rira::test {

namespace {
    std::string gzipped(const std::string& bytes)
    {
        z_stream z {};
        // 16 + MAX_WBITS: a gzip wrapper.
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
            != Z_OK)
            throw std::runtime_error("deflateInit2");
        // deflateBound covers the worst case, so that a single deflate call with Z_FINISH can
        // reach the end of the stream.
        std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z.avail_in = static_cast<uInt>(bytes.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            throw std::runtime_error("deflate");
        // Drops the unused tail, whose zeros would otherwise follow the gzip stream.
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }
}

ExportFolder::ExportFolder() = default;

std::string ExportFolder::path(const std::string& relative) const
{
    const QString p
        = relative.empty() ? m_dir.path() : QDir(m_dir.path()).filePath(QString::fromStdString(relative));
    return QFile::encodeName(p).toStdString();
}

void ExportFolder::write(const std::string& relative, const std::string& bytes, bool gzip) const
{
    const QString p = QDir(m_dir.path()).filePath(QString::fromStdString(relative));
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + p.toStdString());
    const std::string data = gzip ? gzipped(bytes) : bytes;
    f.write(data.data(), static_cast<qint64>(data.size()));
}

void ExportFolder::writeTruncatedGzip(
    const std::string& relative, const std::string& bytes, std::size_t cut) const
{
    std::string data = gzipped(bytes);
    // The cut must not exceed the compressed size: the unsigned difference would wrap round.
    data.resize(data.size() - cut);
    // Already compressed, so not a second time.
    write(relative, data, false);
}

std::string Lines(const std::vector<std::string>& lines, const std::string& end)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + end;
    return out;
}

} // namespace rira::test
