// The inputs the fuzz targets feed, one entry per target: each takes any bytes and checks what the
// program's own readers make of them. A fault aborts with a message (a crash to libFuzzer); the same
// entries replay the kept inputs in the ordinary tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rira::fuzz {

// The track reader, on the bytes as a whole file.
void Track(const std::uint8_t* data, std::size_t size);
// Number texts: the first byte picks the decimal separator, the rest is typed text and, read as a
// double, a value to render; reading and rendering must agree with each other.
void NumberText(const std::uint8_t* data, std::size_t size);
// The bytes as a video file in memory-backed storage: opened, indexed, and a few frames decoded.
void Video(const std::uint8_t* data, std::size_t size);
// The picture header readers behind the index: the first byte picks the H.264 NAL length size
// (0 start codes, 1..4), the rest is a packet read by every reader; values stay within their fields.
void Headers(const std::uint8_t* data, std::size_t size);
// The bytes as a proxy file in the cache folder, read for the source and frame count its header
// names: refused with a reason, or each frame asked for comes whole with its own number.
void Proxy(const std::uint8_t* data, std::size_t size);
// The log's recovery journal reader on the bytes as a journal file: a refusal says where; a journal
// it accepts, written back, reads again the same and writes again the same bytes.
void Journal(const std::uint8_t* data, std::size_t size);
// The CSV writer's quoting, as a round trip through an RFC 4180 reader: the bytes (as UTF-8) split
// into rows at 0x1E and into fields at 0x1F; the first byte chooses plain rows or whole log entries.
void Csv(const std::uint8_t* data, std::size_t size);
// The CSV log reader on the bytes as a CSV log: a refusal says where; a log it accepts, exported again
// and read back, exports to the same bytes.
void CsvLog(const std::uint8_t* data, std::size_t size);
// The eye trackers' single-file readers: the first byte picks the kind (Pro Lab, plain table with
// columns t,x,y, Glasses 2 live data, Glasses 3 gaze data, Pupil gaze_positions.csv, Neon gaze.csv)
// and, with its top bit, a picture size for pixels; the rest is the file, decompressed.
void Gaze(const std::uint8_t* data, std::size_t size);

} // namespace rira::fuzz
