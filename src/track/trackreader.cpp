#include "trackreader.h"

#include "gpstime.h"
#include "numbertext.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rira {

namespace {

    constexpr int itemsPerRecord = 13;
    constexpr std::size_t blockSize = std::size_t { 1 } << 20; // also the progress step
    constexpr std::size_t foundLimit = 40; // characters of offending text kept for the message
    // The shortest record: 13 one-character items and their 13 separators. Caps the reservation when
    // the first block is not typical of the file.
    constexpr std::int64_t shortestRecord = 26;

    std::string_view itemName(int item)
    {
        switch (item) {
        case 1:
            return "line number";
        case 2:
            return "GPS time";
        case 4:
            return "latitude";
        case 5:
            return "longitude";
        default:
            return {};
        }
    }

    // Offending text as it can be shown between quotes: cut to a readable length, with control
    // characters and bytes above 127 (the file is 8-bit text in an unknown code page) written as
    // \xNN, and a quote or a backslash preceded by a backslash. The only escaping the text gets.
    std::string showable(std::string_view text)
    {
        std::string out;
        const std::size_t n = std::min(text.size(), foundLimit);
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c >= 0x7f) {
                constexpr char hex[] = "0123456789ABCDEF";
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += static_cast<char>(c);
            }
        }
        if (text.size() > n)
            out += "...";
        return out;
    }

    // Sign, digits and at most one period, blanks around: a number too long for a double, as opposed
    // to text that is no number at all.
    bool hasNumberForm(std::string_view text)
    {
        std::size_t b = text.find_first_not_of(" \t");
        if (b == std::string_view::npos)
            return false;
        const std::size_t e = text.find_last_not_of(" \t") + 1;
        if (text[b] == '+' || text[b] == '-')
            ++b;
        bool digit = false;
        bool point = false;
        for (std::size_t i = b; i < e; ++i) {
            if (text[i] >= '0' && text[i] <= '9')
                digit = true;
            else if (text[i] == '.' && !point)
                point = true;
            else
                return false;
        }
        return digit;
    }

    std::string systemReason(int error)
    {
        return std::generic_category().message(error);
    }

    // Filling a column of a long track touches tens of megabytes of fresh memory, and a fault for every
    // 4 KiB page costs as much as parsing. Asking for large pages where the system offers them on request
    // cuts the faults to a few hundred.
    template <typename T> void adviseLargePages([[maybe_unused]] std::vector<T>& column)
    {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        constexpr std::uintptr_t large = std::uintptr_t { 2 } << 20;
        const auto b = reinterpret_cast<std::uintptr_t>(column.data());
        const auto e = b + column.capacity() * sizeof(T);
        const std::uintptr_t first = (b + large - 1) & ~(large - 1);
        const std::uintptr_t last = e & ~(large - 1);
        if (last > first)
            ::madvise(
                reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE); // a hint: failure is harmless
#endif
    }

    void adviseLargePages(TrackTable& t)
    {
        adviseLargePages(t.intRealLine);
        adviseLargePages(t.strGPSTime);
        adviseLargePages(t.intItem3);
        adviseLargePages(t.dblLatitude);
        adviseLargePages(t.dblLongitude);
        adviseLargePages(t.dblItem6);
        adviseLargePages(t.dblItem7);
        adviseLargePages(t.dblItem8);
        adviseLargePages(t.dblItem9);
        adviseLargePages(t.intItem10);
        adviseLargePages(t.lngItem11);
        adviseLargePages(t.lngItem12);
        adviseLargePages(t.dblItem13);
        adviseLargePages(t.gpsMillis);
    }

    // Reads items off blocks of the file. Items may end at a block's end; feed() then stops before
    // the unfinished item and is called again with it at the front of the next block.
    class TrackParser {
    public:
        TrackParser(const std::string& file, TrackTable& table)
            : m_file(file)
            , m_table(table)
        {
        }

        // Parses [begin, end); `last` says that the file ends at `end`. Returns the bytes consumed;
        // on a fault error() is set and parsing must stop.
        std::size_t feed(const char* begin, const char* end, bool last);
        // The unfinished item at [begin, end) already fills a whole block: no track has such items, and
        // carrying it on would hold the whole of a file that is no track in memory.
        void failItemTooLong(const char* begin, const char* end)
        {
            fail(TrackReadError::Kind::ItemTooLong, m_itemLine, "an item of at most 1048576 characters",
                showable(std::string_view(begin, static_cast<std::size_t>(end - begin))));
        }
        // After the last block: the file must have ended between records.
        void finish(std::int64_t bytesRead);

        const std::optional<TrackReadError>& error() const { return m_error; }
        std::int64_t records() const { return m_records; }

    private:
        bool store(std::string_view value);
        void fail(TrackReadError::Kind kind, std::int64_t line, std::string expected, std::string found,
            bool foundIsText = true);

        const std::string& m_file;
        TrackTable& m_table;
        TrackRecord m_record;
        // The record's GPS time read from its whole item, and the item itself when no time reads there
        // and it is the track's first such item.
        std::int32_t m_timeOfDay = kNoGpsTime;
        std::string m_unreadableTime;
        std::int64_t m_records = 0; // records complete
        int m_item = 0; // items of the current record read so far
        std::int64_t m_line = 1; // text line of the next character
        std::int64_t m_itemLine = 1; // text line of the item being read
        bool m_afterComma = false; // a comma ended the previous item, so another item must follow
        // After the last record an end-of-file mark (0x1A) or NUL padding was met: from there to the
        // end only such bytes, blanks and line ends may follow. What the mark started, for a message.
        bool m_inTail = false;
        std::int64_t m_tailLine = 0;
        std::string m_tailFound;
        std::optional<TrackReadError> m_error;
    };

    void TrackParser::fail(TrackReadError::Kind kind, std::int64_t line, std::string expected,
        std::string found, bool foundIsText)
    {
        TrackReadError e;
        e.file = m_file;
        e.record = m_records + 1;
        e.line = line;
        e.item = m_item + 1;
        e.expected = std::move(expected);
        e.found = std::move(found);
        e.foundIsText = foundIsText;
        e.kind = kind;
        m_error = std::move(e);
    }

    bool isTailByte(char c)
    {
        return c == '\x1A' || c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    std::size_t TrackParser::feed(const char* begin, const char* end, bool last)
    {
        const char* p = begin;
        if (m_inTail) {
            const char* other = std::find_if_not(p, end, isTailByte);
            if (other != end) {
                m_inTail = false;
                fail(TrackReadError::Kind::NotANumber, m_tailLine, "a number", m_tailFound);
                return 0;
            }
            return static_cast<std::size_t>(end - begin);
        }
        for (;;) {
            // Blanks before an item are skipped. A line end there, unless a comma asked for an item,
            // is a blank line (or the end of the line that the previous item already ended).
            while (p < end) {
                const char c = *p;
                if (c == ' ' || c == '\t') {
                    ++p;
                } else if ((c == '\n' || c == '\r') && !m_afterComma) {
                    if (c == '\r' && p + 1 == end && !last)
                        return static_cast<std::size_t>(p - begin); // a "\r\n" may be split by the block
                    p += (c == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
                    ++m_line;
                } else {
                    break;
                }
            }
            if (p == end && !m_afterComma) {
                // At the file's end between records the reading is complete; finish() judges the rest.
                return static_cast<std::size_t>(p - begin);
            }

            m_itemLine = m_line;
            if (m_item == 0 && !m_afterComma && m_records > 0 && (*p == '\x1A' || *p == '\0')) {
                // An end-of-file mark that old editors and loggers write, or the NUL padding of a
                // preallocated file: no item, when nothing but such bytes follows to the end.
                const char* stop = std::find_if(p, end, [](char c) { return c == ',' || c == '\n' || c == '\r'; });
                m_inTail = true;
                m_tailLine = m_line;
                m_tailFound = showable(std::string_view(p, static_cast<std::size_t>(stop - p)));
                return static_cast<std::size_t>(p - begin) + feed(p, end, last);
            }
            if (m_item == 0 && m_records == std::numeric_limits<std::int32_t>::max()) {
                fail(TrackReadError::Kind::TooManyRecords, m_itemLine, "at most 2147483647 records",
                    "more records", false);
                return static_cast<std::size_t>(p - begin);
            }
            std::string_view value;
            const char* q = p; // will point at the item's terminator
            if (m_item == 1 && p < end && *p == '"') {
                const char* close = p + 1;
                while (close < end && *close != '"' && *close != '\n' && *close != '\r')
                    ++close;
                if (close == end && !last)
                    return static_cast<std::size_t>(p - begin);
                if (close == end || *close != '"') {
                    fail(TrackReadError::Kind::UnclosedQuote, m_itemLine, "a closing quote on the same line",
                        showable(std::string_view(p, static_cast<std::size_t>(close - p))));
                    return static_cast<std::size_t>(p - begin);
                }
                value = std::string_view(p + 1, static_cast<std::size_t>(close - p - 1));
                q = close + 1;
                while (q < end && (*q == ' ' || *q == '\t'))
                    ++q;
                if (q == end && !last)
                    return static_cast<std::size_t>(p - begin);
                if (q < end && *q != ',' && *q != '\n' && *q != '\r') {
                    const char* stop = q;
                    while (stop < end && *stop != ',' && *stop != '\n' && *stop != '\r')
                        ++stop;
                    fail(TrackReadError::Kind::TextAfterQuote, m_itemLine,
                        "a comma or a line end after the closing quote",
                        showable(std::string_view(q, static_cast<std::size_t>(stop - q))));
                    return static_cast<std::size_t>(p - begin);
                }
            } else {
                while (q < end && *q != ',' && *q != '\n' && *q != '\r')
                    ++q;
                if (q == end && !last)
                    return static_cast<std::size_t>(p - begin);
                value = std::string_view(p, static_cast<std::size_t>(q - p));
            }
            if (q < end && *q == '\r' && q + 1 == end && !last)
                return static_cast<std::size_t>(p - begin);

            if (!store(value))
                return static_cast<std::size_t>(p - begin);

            // The terminator: a comma, a line end, or the end of the file.
            if (q == end) {
                m_afterComma = false;
            } else if (*q == ',') {
                m_afterComma = true;
                ++q;
            } else {
                m_afterComma = false;
                q += (*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1;
                ++m_line;
            }
            p = q;

            if (++m_item == itemsPerRecord) {
                m_table.append(m_record, m_timeOfDay, m_unreadableTime);
                m_item = 0;
                ++m_records;
            }
        }
    }

    bool TrackParser::store(std::string_view value)
    {
        auto wholeNumber = [&](auto parsed, auto& field, const char* range) {
            if (parsed) {
                field = *parsed;
                return true;
            }
            if (hasNumberForm(value))
                fail(TrackReadError::Kind::OutOfRange, m_itemLine, range, showable(value));
            else
                fail(TrackReadError::Kind::NotANumber, m_itemLine, "a number", showable(value));
            return false;
        };
        auto number = [&](double& field) {
            if (const auto v = textToDouble(value, '.')) {
                field = *v;
                return true;
            }
            if (hasNumberForm(value))
                fail(TrackReadError::Kind::OutOfRange, m_itemLine, "a number of a size a double holds",
                    showable(value));
            else
                fail(TrackReadError::Kind::NotANumber, m_itemLine, "a number", showable(value));
            return false;
        };
        constexpr const char* range16 = "a whole number from -32768 to 32767";
        constexpr const char* range32 = "a whole number from -2147483648 to 2147483647";

        switch (m_item) {
        case 0:
            return wholeNumber(textToInt32(value, '.'), m_record.intRealLine, range32);
        case 1: {
            GpsTime& t = m_record.strGPSTime;
            t.fill(' ');
            std::memcpy(t.data(), value.data(), std::min(value.size(), t.size()));
            // The time itself at full precision: "hh:mm:ss.fff" is longer than the kept text.
            const std::optional<std::int64_t> timeOfDay = ReadGpsTime(value);
            m_timeOfDay = timeOfDay ? static_cast<std::int32_t>(*timeOfDay) : kNoGpsTime;
            if (!timeOfDay && m_table.firstUnreadableGpsTime.line == 0)
                m_unreadableTime.assign(value.substr(0, kUnreadableTimeKept));
            return true;
        }
        case 2:
            return wholeNumber(textToInt16(value, '.'), m_record.intItem3, range16);
        case 3:
            return number(m_record.dblLatitude);
        case 4:
            return number(m_record.dblLongitude);
        case 5:
            return number(m_record.dblItem6);
        case 6:
            return number(m_record.dblItem7);
        case 7:
            return number(m_record.dblItem8);
        case 8:
            return number(m_record.dblItem9);
        case 9:
            return wholeNumber(textToInt16(value, '.'), m_record.intItem10, range16);
        case 10:
            return wholeNumber(textToInt32(value, '.'), m_record.lngItem11, range32);
        case 11:
            return wholeNumber(textToInt32(value, '.'), m_record.lngItem12, range32);
        default:
            return number(m_record.dblItem13);
        }
    }

    void TrackParser::finish(std::int64_t bytesRead)
    {
        if (m_error)
            return;
        if (m_item > 0) {
            fail(TrackReadError::Kind::EndInsideRecord, m_itemLine, "13 items in the record",
                "the end of the file after item " + std::to_string(m_item), false);
        } else if (m_records == 0) {
            TrackReadError e;
            e.file = m_file;
            e.kind = TrackReadError::Kind::NoRecord;
            e.expected = "at least one record";
            e.found = bytesRead > 0 ? "only blank lines" : "an empty file";
            e.foundIsText = false;
            m_error = std::move(e);
        }
    }

    TrackReadError fileError(const std::string& file, TrackReadError::Kind kind, std::string reason)
    {
        TrackReadError e;
        e.file = file;
        e.kind = kind;
        e.expected = kind == TrackReadError::Kind::CannotOpen ? "a file that can be opened"
                                                              : "a file that can be read";
        e.found = std::move(reason);
        e.foundIsText = false;
        return e;
    }

    // The bytes of one record in the table's columns.
    constexpr std::int64_t tableBytesPerRecord = sizeof(std::int32_t) * 4 + sizeof(GpsTime)
        + sizeof(std::int16_t) * 2 + sizeof(double) * 7;
    // The most records reserved at once: the columns of a longer track grow as they fill, so that a
    // guess from a first block that is not typical of the file never asks for more than this.
    constexpr std::int64_t reservationCap = std::int64_t { 4 } << 20;

    std::int64_t physicalMemory()
    {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(pages) * pageSize;
    }

    std::string gibibytes(std::int64_t bytes)
    {
        const double g = static_cast<double>(bytes) / double(1 << 30);
        char text[32];
        std::snprintf(text, sizeof text, g < 10 ? "%.1f GiB" : "%.0f GiB", g);
        return text;
    }

    TrackReadError tooLarge(const std::string& file, std::int64_t fileBytes, std::int64_t needed)
    {
        TrackReadError e;
        e.file = file;
        e.kind = TrackReadError::Kind::TooLarge;
        e.expected = "a track that fits in this computer's memory (" + gibibytes(physicalMemory()) + ")";
        e.found = "a file of " + gibibytes(fileBytes)
            + (needed > 0 ? ", whose records would take about " + gibibytes(needed) : std::string());
        e.foundIsText = false;
        return e;
    }

    // A window on the input: [begin, end), `last` when the input ends at `end`.
    struct Window {
        const char* begin = nullptr;
        const char* end = nullptr;
        bool last = false;
        std::int64_t done = 0; // bytes of the input up to `end`
    };

    // Bytes held in memory, handed out a block at a time so that they read exactly as a file does.
    class MemorySource {
    public:
        explicit MemorySource(std::string_view bytes)
            : m_bytes(bytes)
        {
        }
        // The next window, starting with the last `kept` bytes of the previous one.
        std::optional<TrackReadError> next(std::size_t kept, Window& w)
        {
            const std::size_t from = m_end - kept;
            m_end = std::min(m_bytes.size(), m_end + blockSize);
            w = { m_bytes.data() + from, m_bytes.data() + m_end, m_end == m_bytes.size(),
                static_cast<std::int64_t>(m_end) };
            return std::nullopt;
        }

    private:
        std::string_view m_bytes;
        std::size_t m_end = 0;
    };

    // A file read a block at a time into a buffer that carries the unfinished item over.
    class FileSource {
    public:
        FileSource(int fd, const std::string& name)
            : m_fd(fd)
            , m_name(name)
            , m_buffer(2 * blockSize)
        {
        }
        std::optional<TrackReadError> next(std::size_t kept, Window& w)
        {
            if (kept > 0)
                std::memmove(m_buffer.data(), w.end - kept, kept);
            std::size_t got = 0;
            bool atEnd = false;
            while (got < blockSize) {
                const ssize_t n = ::read(m_fd, m_buffer.data() + kept + got, blockSize - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return fileError(m_name, TrackReadError::Kind::CannotRead, systemReason(errno));
                if (n == 0) {
                    atEnd = true;
                    break;
                }
                got += static_cast<std::size_t>(n);
            }
            m_done += static_cast<std::int64_t>(got);
            w = { m_buffer.data(), m_buffer.data() + kept + got, atEnd, m_done };
            return std::nullopt;
        }

    private:
        int m_fd;
        const std::string& m_name;
        std::vector<char> m_buffer;
        std::int64_t m_done = 0;
    };

    // The one reading loop, over a file or bytes in memory: `total` is the input's size at the start.
    template <typename Source>
    TrackReadResult parse(const std::string& name, std::int64_t total, Source& source, const TrackReadProgress& progress)
    {
        TrackReadResult result;
        TrackTable table;
        TrackParser parser(name, table);
        Window w;
        std::size_t kept = 0; // unfinished item carried over from the previous window
        bool first = true;
        for (;;) {
            if (auto e = source.next(kept, w)) {
                e->record = parser.records() + 1;
                result.error = std::move(e);
                return result;
            }
            if (progress && !progress(w.done, std::max(total, w.done))) {
                result.cancelled = true;
                return result;
            }

            const char* begin = w.begin;
            if (first && w.end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
                begin += 3; // a UTF-8 byte order mark that some editors put first is no item
            if (first && total > 0) {
                // Reserve the columns once, from the record length seen in the first block; refuse at
                // once a file whose records could never fit in memory, rather than fail half way.
                const auto lines = std::count(begin, w.end, '\n');
                const std::int64_t perRecord
                    = lines > 0 ? std::max<std::int64_t>((w.end - begin) / lines, shortestRecord) : total;
                const std::int64_t expected = total / perRecord + total / perRecord / 50 + 16;
                if (expected > physicalMemory() / tableBytesPerRecord) {
                    result.error = tooLarge(name, total, expected * tableBytesPerRecord);
                    return result;
                }
                table.reserve(static_cast<std::size_t>(std::min(expected, reservationCap)));
                adviseLargePages(table);
            }
            first = false;

            const std::size_t used = parser.feed(begin, w.end, w.last);
            if (parser.error()) {
                result.error = parser.error();
                return result;
            }
            kept = static_cast<std::size_t>(w.end - begin) - used;
            if (kept >= blockSize) {
                parser.failItemTooLong(begin + used, w.end);
                result.error = parser.error();
                return result;
            }
            if (w.last)
                break;
        }
        parser.finish(w.done);
        if (parser.error()) {
            result.error = parser.error();
            return result;
        }
        if (w.done != total) {
            // A file cut short (or written on) while it was read may still end between records:
            // loading it would pass a part for the whole.
            TrackReadError e = fileError(name, TrackReadError::Kind::CannotRead,
                "the file changed while it was read: it had " + std::to_string(total)
                    + " bytes at the start and " + std::to_string(w.done) + " were read");
            e.record = parser.records() + 1;
            result.error = std::move(e);
            return result;
        }
        result.table = std::move(table);
        return result;
    }

    template <typename Source>
    TrackReadResult parseGuarded(const std::string& name, std::int64_t total, Source& source, const TrackReadProgress& progress)
    {
        try {
            return parse(name, total, source, progress);
        } catch (const std::bad_alloc&) {
            // The columns outgrew the memory: the table read so far is gone, the caller's is kept.
            TrackReadResult result;
            result.error = tooLarge(name, total, 0);
            return result;
        }
    }

    // What a path names when it is no regular file.
    std::string notRegular(mode_t mode)
    {
        if (S_ISDIR(mode))
            return "it is a folder";
        if (S_ISFIFO(mode))
            return "it is a named pipe, not a regular file";
        if (S_ISSOCK(mode))
            return "it is a socket, not a regular file";
        if (S_ISCHR(mode) || S_ISBLK(mode))
            return "it is a device, not a regular file";
        return "it is not a regular file";
    }

} // namespace

std::string TrackReadError::message() const
{
    std::string m = "\"" + file + "\"";
    if (record > 0)
        m += ", record " + std::to_string(record);
    if (line > 0)
        m += " (line " + std::to_string(line) + ")";
    if (item > 0) {
        m += ", item " + std::to_string(item);
        if (const auto name = itemName(item); !name.empty())
            m += " (" + std::string(name) + ")";
    }
    switch (kind) {
    case Kind::CannotOpen:
        return m + " cannot be opened: " + found;
    case Kind::CannotRead:
        return m + ": reading stopped: " + found;
    default:
        break;
    }
    m += ": expected " + expected + ", found ";
    if (!foundIsText)
        return m + found;
    return m + '"' + found + '"'; // found is already escaped
}

TrackReadResult ReadTrackBytes(std::string_view bytes, const std::string& name)
{
    MemorySource source(bytes);
    return parseGuarded(name, static_cast<std::int64_t>(bytes.size()), source, {});
}

TrackReadResult ReadTrackFile(const std::string& path, const TrackReadProgress& progress)
{
    TrackReadResult result;

    // Only a regular file is read, and nothing else is even opened: opening a named pipe for reading
    // waits for a writer, and reading a device may never end.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        result.error = fileError(path, TrackReadError::Kind::CannotOpen,
            errno == ENOENT || errno == ENOTDIR ? "no such file" : systemReason(errno));
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = fileError(path, TrackReadError::Kind::CannotOpen, notRegular(st.st_mode));
        return result;
    }
    // Not blocking even if the name was changed into a pipe since: checked again on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.error = fileError(path, TrackReadError::Kind::CannotOpen, systemReason(errno));
        return result;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = fileError(path, TrackReadError::Kind::CannotOpen, notRegular(st.st_mode));
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    FileSource source(fd, path);
    return parseGuarded(path, static_cast<std::int64_t>(st.st_size), source, progress);
}

} // namespace rira
