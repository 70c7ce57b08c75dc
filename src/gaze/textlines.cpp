/*
 * Splits a file or a block of memory into lines and refuses damaged text. next() looks for a line
 * end in the unread bytes between m_begin and m_end, calls refill() when there is none, and passes
 * the finished line through checkText(). refill() slides the unread tail to the front of the
 * buffer and reads behind it, so a line from a file is valid only until the following call of
 * next(). The first failure is kept in m_error and makes next() return false from then on, so
 * callers look at error() to tell a failure from the end.
 */
#include "textlines.h"

#include "gazetext.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rira {

namespace {

    constexpr std::size_t kBlockBytes = std::size_t { 1 } << 20;

    std::string systemReason(int error)
    {
        return std::generic_category().message(error);
    }

    // The length of the valid UTF-8 sequence at `p` (at most `left` bytes), 0 when there is none:
    // no overlong forms, no surrogates, nothing beyond U+10FFFF.
    std::size_t utf8Sequence(const unsigned char* p, std::size_t left)
    {
        const unsigned char c = p[0];
        std::size_t n = 0;
        // Bounds of the second byte alone, narrowed below for four lead bytes: E0 80 80 would be
        // an overlong form, ED A0 80 the surrogate U+D800, F0 80 80 80 overlong again, and F4 90
        // 80 80 would be U+110000.
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            return 0;
        }
        // The length is compared first, so p[1] is not read past the end of a line cut off in
        // mid-character.
        if (left < n || p[1] < lo || p[1] > hi)
            return 0;
        for (std::size_t i = 2; i < n; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return 0;
        }
        return n;
    }

} // namespace

TextLines TextLines::openFile(const std::string& path, bool mustBeCompressed)
{
    TextLines t;
    t.m_name = path;
    // Not blocking on open: a named pipe is refused below instead of waited on.
    t.m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (t.m_fd < 0) {
        t.fail(0, 0, "cannot be opened: " + systemReason(errno));
        return t;
    }
    struct stat st { };
    if (::fstat(t.m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        t.fail(0, 0, "is not a regular file");
        return t;
    }
    ::fcntl(t.m_fd, F_SETFL, ::fcntl(t.m_fd, F_GETFL) & ~O_NONBLOCK);
    t.m_size = static_cast<std::int64_t>(st.st_size);
    unsigned char magic[2] = { 0, 0 };
    // pread leaves the file offset at 0, so whichever reader follows still starts at the first
    // byte.
    const bool gzip = ::pread(t.m_fd, magic, 2, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
    if (mustBeCompressed && !gzip) {
        t.fail(0, 0, "is not gzip-compressed (it does not start as a .gz file does)");
        return t;
    }
    if (gzip) {
        t.m_gz = ::gzdopen(t.m_fd, "rb");
        if (!t.m_gz) {
            t.fail(0, 0, "cannot be opened for decompression");
            return t;
        }
        t.m_fd = -1; // the stream owns it now
        t.m_size = -1; // its text's size is not the file's
        ::gzbuffer(t.m_gz, 256 * 1024);
    }
    // refill() is called with at most kMaxLineBytes unread bytes, so at least kBlockBytes + 1
    // bytes of room remain. Room must not be zero: a read of nothing returns 0, which would pass
    // for the end of the file.
    t.m_buffer.resize(kBlockBytes + kMaxLineBytes + 1);
    t.m_begin = t.m_end = t.m_buffer.data();
    return t;
}

TextLines TextLines::fromBytes(std::string_view bytes, const std::string& name)
{
    TextLines t;
    t.m_name = name;
    // The bytes are viewed, not copied, and must outlive the object and its lines. With m_eof set
    // from the start, next() does not reach refill(), which has no buffer to fill here.
    t.m_begin = bytes.data();
    t.m_end = bytes.data() + bytes.size();
    t.m_eof = true;
    t.m_size = static_cast<std::int64_t>(bytes.size());
    return t;
}

std::size_t TextLines::estimatedLines() const
{
    if (m_size < 0 || m_lineNumber == 0)
        return 0;
    // Held to 4 Mi lines (6 hours of 200 Hz samples): a short first line of a huge file does not
    // reserve room for more than that at once.
    constexpr std::size_t kMostLines = std::size_t { 1 } << 22;
    // The added 1 counts the line end and keeps the divisor above zero for an empty line:
    // 1,000,000 bytes at 99 characters a line give 10,000.
    return std::min(kMostLines, static_cast<std::size_t>(m_size) / (m_line.size() + 1));
}

// Moving a vector keeps its storage, so m_begin, m_end and m_line still point to the right bytes.
// The descriptor and the stream are exchanged for empty values because the destructor of the
// moved-from object would otherwise close them.
TextLines::TextLines(TextLines&& o) noexcept
    : m_name(std::move(o.m_name))
    , m_fd(std::exchange(o.m_fd, -1))
    , m_size(o.m_size)
    , m_gz(std::exchange(o.m_gz, nullptr))
    , m_buffer(std::move(o.m_buffer))
    , m_begin(o.m_begin)
    , m_end(o.m_end)
    , m_eof(o.m_eof)
    , m_line(o.m_line)
    , m_lineNumber(o.m_lineNumber)
    , m_error(std::move(o.m_error))
{
}

TextLines::~TextLines()
{
    if (m_gz)
        ::gzclose(m_gz);
    if (m_fd >= 0)
        ::close(m_fd);
}

void TextLines::fail(std::int64_t line, std::int64_t column, std::string reason)
{
    if (m_error)
        return;
    GazeReadError e;
    e.file = m_name;
    e.line = line;
    e.column = column;
    e.reason = std::move(reason);
    m_error = std::move(e);
}

bool TextLines::refill()
{
    char* base = m_buffer.data();
    const std::size_t kept = static_cast<std::size_t>(m_end - m_begin);
    if (m_begin != base)
        std::memmove(base, m_begin, kept);
    m_begin = base;
    m_end = base + kept;
    const std::size_t room = m_buffer.size() - kept;
    std::int64_t got = 0;
    if (m_gz) {
        got = ::gzread(m_gz, base + kept, static_cast<unsigned>(room));
        int code = Z_OK;
        // A stream cut short can still return bytes, with only gzerror reporting Z_BUF_ERROR, so
        // the code is checked even when got is positive.
        const char* why = ::gzerror(m_gz, &code);
        if (got < 0 || (code != Z_OK && code != Z_STREAM_END)) {
            const bool truncated = code == Z_BUF_ERROR;
            fail(m_lineNumber + 1, 0,
                truncated ? "the compressed data ends before its end: the file is cut short (truncated)"
                          : std::string("cannot be decompressed: ") + (why ? why : "damaged data"));
            return false;
        }
    } else {
        do
            got = ::read(m_fd, base + kept, room);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            fail(m_lineNumber + 1, 0, "cannot be read: " + systemReason(errno));
            return false;
        }
    }
    if (got == 0)
        m_eof = true;
    m_end += got;
    return true;
}

bool TextLines::checkText(std::string_view line)
{
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        // Whole words of plain ASCII at a time: the common case.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // A set top bit in one of the eight bytes marks non-ASCII; the mask works for either
            // byte order.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t s = utf8Sequence(p + i, n - i);
        if (s == 0) {
            fail(m_lineNumber, static_cast<std::int64_t>(i) + 1,
                "is not UTF-8 text: byte " + HexByte(p[i])
                    + " starts no UTF-8 character (save the file as UTF-8)");
            return false;
        }
        i += s;
    }
    return true;
}

bool TextLines::next()
{
    if (m_error)
        return false;
    for (;;) {
        const auto left = static_cast<std::size_t>(m_end - m_begin);
        const char* nl = static_cast<const char*>(left ? std::memchr(m_begin, '\n', left) : nullptr);
        if (nl) {
            m_line = std::string_view(m_begin, static_cast<std::size_t>(nl - m_begin));
            m_begin = nl + 1;
            break;
        }
        if (m_eof) {
            if (left == 0)
                return false;
            m_line = std::string_view(m_begin, left);
            m_begin = m_end;
            break;
        }
        if (left > kMaxLineBytes) {
            fail(m_lineNumber + 1, 0,
                "is longer than " + std::to_string(kMaxLineBytes) + " bytes: no export has such lines");
            return false;
        }
        if (!refill())
            return false;
    }
    ++m_lineNumber;
    // The buffer holds more than one maximum line, so a line end can turn up beyond the limit
    // without the test above having run. A carriage return still counts towards the length here.
    if (m_line.size() > kMaxLineBytes) {
        fail(m_lineNumber, 0,
            "is longer than " + std::to_string(kMaxLineBytes) + " bytes: no export has such lines");
        return false;
    }
    if (!m_line.empty() && m_line.back() == '\r')
        m_line.remove_suffix(1);
    // FF and FE would fail the UTF-8 check as well; catching them here gives a reason that names
    // the encoding.
    if (m_lineNumber == 1) {
        if (m_line.starts_with("\xEF\xBB\xBF"))
            m_line.remove_prefix(3);
        else if (m_line.starts_with("\xFF\xFE") || m_line.starts_with("\xFE\xFF")) {
            fail(1, 0, "is UTF-16 text: save it as UTF-8");
            return false;
        }
    }
    return checkText(m_line);
}

} // namespace rira
