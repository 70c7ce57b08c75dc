// The lines of a text file, read a block at a time (plain or gzip-compressed), so that memory stays
// proportional to one line and not to the file. Every line is checked to be UTF-8; a line longer
// than kMaxLineBytes, a read that fails, and a compressed stream that ends early are refused with
// the line where it happened.
#pragma once

#include "gazeread.h"

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rira {

// No line of any export comes near this; a line beyond it is damage (or no text at all).
constexpr std::size_t kMaxLineBytes = std::size_t { 1 } << 20;

class TextLines {
public:
    // Opens the file at `path`: gzip-compressed when it starts with gzip's magic bytes. With
    // `mustBeCompressed`, a file that does not is refused.
    static TextLines openFile(const std::string& path, bool mustBeCompressed = false);
    // The lines of bytes in memory, named `name` in errors.
    static TextLines fromBytes(std::string_view bytes, const std::string& name);

    TextLines(TextLines&& other) noexcept;
    TextLines& operator=(TextLines&&) = delete;
    TextLines(const TextLines&) = delete;
    ~TextLines();

    // The next line, without its line end (LF, CRLF, or a lone CR at the very end of the file); the
    // first line without a UTF-8 byte order mark. False at the end or on an error.
    bool next();
    std::string_view line() const { return m_line; }
    std::int64_t lineNumber() const { return m_lineNumber; }
    const std::optional<GazeReadError>& error() const { return m_error; }
    const std::string& name() const { return m_name; }
    bool compressed() const { return m_gz != nullptr; }
    // About how many lines the text holds, from its size over the length of the line read now
    // (its line end counted), at most 4 Mi; 0 when the size is not known (a compressed file) or no
    // line is read. For reserving room for rows: a guess, never a limit.
    std::size_t estimatedLines() const;

private:
    TextLines() = default;
    bool refill();
    void fail(std::int64_t line, std::int64_t column, std::string reason);
    bool checkText(std::string_view line);

    std::string m_name;
    int m_fd = -1;
    std::int64_t m_size = -1; // of an uncompressed text, in bytes
    gzFile m_gz = nullptr;
    std::vector<char> m_buffer; // owned blocks when reading a file
    const char* m_begin = nullptr; // unread bytes [m_begin, m_end)
    const char* m_end = nullptr;
    bool m_eof = false;
    std::string_view m_line;
    std::int64_t m_lineNumber = 0;
    std::optional<GazeReadError> m_error;
};

} // namespace rira
