/*
 * Feeds one fuzz input to the track reader, the number readers and formatters, or the video frame
 * source, and holds the results to rules that apply whatever the bytes are. Within an entry each
 * result leads to the next call: a text gives a value, the value a shown text, and that text is
 * read again; a file gives a frame count, and the count the frames to ask for. Input that is
 * refused passes as long as the refusal is well formed. A broken rule goes through check to fault,
 * which prints the reason and aborts, so later checks can rely on earlier ones.
 */
#include "fuzzentries.h"
#include "fuzzcheck.h"

#include "track/numbertext.h"
#include "track/trackreader.h"
#include "video/framesource.h"

#include <QString>

extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace rira::fuzz {

namespace {

    // Significant digits of a decimal text: a double keeps every decimal of at most 15 of them.
    int significantDigits(std::string_view text)
    {
        int n = 0;
        bool leading = true;
        for (char c : text) {
            // Sign and separator bytes are passed over, so the count is the same for every decimal
            // separator.
            if (c < '0' || c > '9')
                continue;
            // Zeros before the first other digit do not count, but later ones do: "0.0500" gives
            // 3. Trailing zeros can only raise the count, which at worst skips a comparison made
            // for 15 digits or fewer.
            if (leading && c == '0')
                continue;
            leading = false;
            ++n;
        }
        return n;
    }

} // namespace

void Track(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TrackReadResult r = ReadTrackBytes(bytes, "fuzz.DAT");
    // Comparing the two has_value results with != is an exclusive or, so the branch on r.error
    // below also settles that r.table can be dereferenced after it.
    check(r.table.has_value() != r.error.has_value(), "a table or an error, never both or neither");
    check(!r.cancelled, "cancelled without a progress callback");
    if (r.error) {
        const TrackReadError& e = *r.error;
        const std::string m = e.message();
        // rfind with position 0 can match only at the start, so this is a prefix test.
        check(m.rfind("\"fuzz.DAT\"", 0) == 0, "message names the file", m);
        check(e.item >= 0 && e.item <= 13, "item within the record", m);
        // A file of nothing but newlines has one line more than it has bytes: 3 newlines end 3
        // lines and a fourth, empty one follows. Hence size + 1.
        check(e.record >= 0 && e.line >= 0 && e.line <= static_cast<std::int64_t>(size) + 1, "record and line", m);
        check(e.found.size() <= 40 * 4 + 3, "found text is cut", m);
        for (const char c : m)
            check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f,
                "message is printable", m);
        return;
    }
    const TrackTable& t = *r.table;
    const auto n = static_cast<std::size_t>(t.count());
    check(n >= 1, "a table has records");
    check(t.intRealLine.size() == n && t.strGPSTime.size() == n && t.intItem3.size() == n && t.dblItem6.size() == n
            && t.intItem10.size() == n && t.lngItem11.size() == n && t.lngItem12.size() == n && t.dblItem13.size() == n
            && t.gpsMillis.size() == n,
        "columns of one length");
    // The limit is one second past the 86,400,000 ms of a day, so a leap second such as
    // 23:59:60.999, which is 86,400,999, still passes.
    for (const std::int32_t ms : t.gpsMillis)
        check(ms == kNoGpsTime || (ms >= 0 && ms < 86'401'000), "a GPS time is a time of day");
    for (std::size_t i = 0; i < n; ++i)
        check(std::isfinite(t.dblLatitude[i]) && std::isfinite(t.dblLongitude[i]), "finite coordinates");
    // Every record has 13 items, all but the time of one character at least, and 12 separators.
    check(n * 24 <= size, "records fit in the bytes");
}

void NumberText(const std::uint8_t* data, std::size_t size)
{
    // The first byte is the selector, and without this return size - 1 would wrap round to a huge
    // length.
    if (size == 0)
        return;
    // The third separator takes two bytes in UTF-8, so reading and rendering are also tried with
    // one that does not fit in a single char.
    static const DecimalSeparator separators[] = { '.', ',', DecimalSeparator::fromUtf8("\xD9\xAB") };
    const DecimalSeparator sep = separators[data[0] % 3];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto d = textToDouble(text, sep);
    const auto i32 = textToInt32(text, sep);
    const auto i16 = textToInt16(text, sep);
    // This holds in one direction only: a text can be a number and yet have no 32-bit reading, for
    // instance when it is out of range.
    if (i32)
        check(d.has_value(), "a whole number is a number", text);
    if (i16)
        check(i32 && *i32 == *i16, "16-bit and 32-bit readings agree", text);
    if (d) {
        check(std::isfinite(*d), "a number is finite", text);
        // Up to 15 significant digits the double is the text, and rounding it half to even gives
        // the whole-number reading.
        if (significantDigits(text) <= 15 && std::fabs(*d) < 2e9) {
            // In the default rounding mode nearbyint takes 2.5 to 2 and 3.5 to 4. The 2e9 bound
            // above keeps the cast to 32 bits in range.
            const double rounded = std::nearbyint(*d);
            const bool fits = rounded >= -2147483648.0 && rounded <= 2147483647.0;
            check(fits == i32.has_value() && (!fits || *i32 == static_cast<std::int32_t>(rounded)),
                "whole-number reading rounds the number half to even", text);
        }
        // What is shown reads back as the same shown text.
        const std::string shown = formatCoordinate(*d, sep);
        // The first showing may drop decimals, so the value read back is compared with a
        // tolerance: 1.234567 shown as 1.23457 is about 3e-6 off, within the 5e-6 allowed. The
        // text, in contrast, has to come out identical.
        const auto again = textToDouble(shown, sep);
        check(again.has_value(), "a shown coordinate reads back", shown);
        if (significantDigits(shown) <= 15)
            check(formatCoordinate(*again, sep) == shown, "a shown coordinate shows again the same", shown);
        // Half a step of the fifth decimal, and the error of holding both values as doubles (which
        // is some 1e-9 in the millions).
        if (std::fabs(*d) < 1e9)
            check(std::fabs(*again - *d) <= 5e-6 + std::fabs(*d) * 4 * std::numeric_limits<double>::epsilon(),
                "shown to five decimals", shown);
    }

    // The bytes as a double (any value, NaN and infinity among them), shown by every pattern width.
    if (size >= 1 + sizeof(double) + 2) {
        double v = 0;
        // The value starts at data + 1, which need not be aligned for a double, so it is copied
        // and not read through a cast pointer. Bytes 1 to 8 are the value, 9 and 10 the two
        // widths.
        std::memcpy(&v, data + 1, sizeof v);
        const int minDigits = data[1 + sizeof v] % 8;
        const int decimals = data[2 + sizeof v] % 10;
        const std::string shown = formatFixed(v, minDigits, decimals, sep);
        // NaN and infinity are still passed to formatFixed above, which has to return for them,
        // but their text is not required to read back as a number.
        if (!std::isfinite(v))
            return;
        const auto back = textToDouble(shown, sep);
        check(back.has_value(), "a rendered number reads back", shown);
        if (significantDigits(shown) <= 15)
            check(formatFixed(*back, minDigits, decimals, sep) == shown, "a rendered number renders again the same", shown);
        check(shown.find('\0') == std::string::npos, "no NUL in a rendered number", shown);
    }
}

void Video(const std::uint8_t* data, std::size_t size)
{
    // The log level is global to the process, so the static initialiser sets it once, on the first
    // call, and not for each input.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;

    // Memory-backed storage: the reader opens it by name as it does any file.
    const int fd = ::memfd_create("fuzz-video", MFD_CLOEXEC);
    check(fd >= 0, "memfd_create");
    for (std::size_t done = 0; done < size;) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // return of 0 counts as a fault too, or the loop would never end.
        const ssize_t n = ::write(fd, data + done, size - done);
        check(n > 0, "writing the memory file");
        done += static_cast<std::size_t>(n);
    }
    {
        // The inner block destroys the source before fd is closed; the path it opened names the
        // file only while that descriptor is open.
        FrameSource source;
        // Opening through /proc/self/fd gives a file position of its own, so reading begins at
        // byte 0 although fd stands at the end after the writes.
        const FrameError opened = source.open(QStringLiteral("/proc/self/fd/%1").arg(fd));
        if (!opened) {
            const std::int32_t count = source.frameCount();
            // This has to come before the frame numbers are worked out, since a count of 0 would
            // mean a division by zero in the remainders below.
            check(count > 0, "an open video has frames");
            source.setOutputSize(32, 24);
            // The first and the last frames, and a few that the bytes choose.
            std::uint32_t pick = size;
            // Unsigned arithmetic wraps without harm, and the result depends on the input alone,
            // so a kept input asks for the same frames when replayed.
            for (std::size_t i = 0; i < std::min<std::size_t>(size, 64); ++i)
                pick = pick * 31 + data[i];
            // With 10 frames and a pick of 1234 the numbers are 0, 9, 4 and 6 (1234 / 7 is 176).
            // With a single frame all four are 0, which asks for the same frame repeatedly.
            const std::int32_t frames[] = { 0, count - 1, static_cast<std::int32_t>(pick % static_cast<std::uint32_t>(count)),
                static_cast<std::int32_t>((pick / 7) % static_cast<std::uint32_t>(count)) };
            for (const std::int32_t n : frames) {
                // An opened file may still hold frames that cannot be decoded; that passes if the
                // result carries an error.
                const FrameResult r = source.getFrame(n);
                if (r.frame)
                    check(r.frame->number == n && r.frame->width > 0 && r.frame->height > 0
                            && r.frame->data.size() >= static_cast<std::size_t>(r.frame->pitch) * static_cast<std::size_t>(r.frame->height),
                        "a decoded frame is the one asked for, whole");
                else
                    check(static_cast<bool>(r.error), "no frame comes with a reason");
            }
        } else {
            check(!opened.message.isEmpty(), "a refusal says why");
        }
    }
    ::close(fd);
}

} // namespace rira::fuzz
