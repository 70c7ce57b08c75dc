// A walk over the chunks of an AVI file, independent of its index: the index at the end of an AVI
// file can be missing or damaged, and a demuxer that follows a damaged one reads the wrong
// pictures. Counting the chunks themselves tells whether the index can be trusted.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace rira {

// Lists nested deeper than this are refused: a file holds at most RIFF, movi, rec and an OpenDML
// second RIFF, so anything far deeper is made to exhaust its readers.
constexpr int kMaxAviListDepth = 32;

struct AviChunkCount {
    bool hasIndex = false; // an idx1 index or an OpenDML index was found
    std::int64_t nonEmpty = 0; // data chunks of the stream that hold bytes
    bool tooDeep = false; // lists nest deeper than kMaxAviListDepth: the walk stopped there
};

// Counts the data chunks of stream `stream` (its number in the file's header list) in every movie
// list of `path`. Nothing when the file is not a RIFF AVI file.
std::optional<AviChunkCount> countAviChunks(const QString& path, int stream);

} // namespace rira
