// Small exports of each kind, written by the tests into a temporary folder.
#pragma once

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace rira::test {

class ExportFolder {
public:
    ExportFolder();
    // The folder (or a path inside it) in the file name encoding.
    std::string path(const std::string& relative = {}) const;
    // Writes `bytes` to `relative` (folders made as needed); gzip-compressed with `gzip`.
    void write(const std::string& relative, const std::string& bytes, bool gzip = false) const;
    // A gzip-compressed copy of `bytes` cut short by `cut` bytes.
    void writeTruncatedGzip(const std::string& relative, const std::string& bytes, std::size_t cut) const;

private:
    QTemporaryDir m_dir;
};

// Lines joined with `end` after each.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\n");

} // namespace rira::test
