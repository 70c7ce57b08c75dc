/*
 * Turns text fields into numbers, giving back either the value or a phrase saying why there is
 * none. The number readers trim blanks, then rely on std::from_chars, which ignores the locale,
 * and refuse a text it does not consume to the end. ReadNumber sets the grammar for decimals:
 * ReadNanos asks it first and then walks the same text again in integers, while ReadWhole asks it
 * only to word a refusal.
 */
#include "gazetext.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rira {

namespace {
    constexpr std::size_t kShownLimit = 40;
    constexpr char kHex[] = "0123456789ABCDEF";
}

std::string HexByte(unsigned char byte)
{
    std::string s = "0x";
    s += kHex[byte >> 4];
    s += kHex[byte & 0xf];
    return s;
}

std::string Shown(std::string_view text)
{
    std::string out;
    const std::size_t n = std::min(text.size(), kShownLimit);
    for (std::size_t i = 0; i < n; ++i) {
        // Where plain char is signed, a byte such as 0xE9 would otherwise be negative, pass for a
        // control character and index kHex below its start.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > n)
        out += "...";
    return out;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

NumberRead ReadNumber(std::string_view text, bool decimalComma)
{
    text = Trimmed(text);
    if (text.empty())
        return { std::nullopt, "is empty where a number belongs" };
    char copy[64];
    // The text becomes a view of the copy, which therefore lives as long as the function. "1,5"
    // turns into "1.5", but "1,234.5" turns into "1.234.5" and is refused below, as is a text with
    // a comma too long for the copy.
    if (decimalComma && text.find(',') != std::string_view::npos && text.size() < sizeof copy) {
        for (std::size_t i = 0; i < text.size(); ++i)
            copy[i] = text[i] == ',' ? '.' : text[i];
        text = std::string_view(copy, text.size());
    }
    std::string_view digits = text;
    if (digits.front() == '+')
        digits.remove_prefix(1);
    // from_chars takes "nan" and "inf" too; a position or a time never is one.
    const char c = digits.empty()                    ? 'x'
        : digits.front() == '-' && digits.size() > 1 ? digits[1]
                                                     : digits.front();
    if (!(c >= '0' && c <= '9') && c != '.') {
        if (c == 'n' || c == 'N' || c == 'i' || c == 'I')
            return { std::nullopt, "\"" + Shown(text) + "\" is not a finite number" };
        return { std::nullopt, "\"" + Shown(text) + "\" is not a number" };
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range)
        return { std::nullopt, "\"" + Shown(text) + "\" is out of range" };
    if (ec != std::errc() || end != digits.data() + digits.size())
        return { std::nullopt, "\"" + Shown(text) + "\" is not a number" };
    if (!std::isfinite(value))
        return { std::nullopt, "\"" + Shown(text) + "\" is not a finite number" };
    return { value, {} };
}

NanosRead ReadNanos(std::string_view text, int unitDigits, bool decimalComma)
{
    // The grammar and its refusals are ReadNumber's, so that both say the same of the same text.
    const NumberRead asNumber = ReadNumber(text, decimalComma);
    if (!asNumber.value)
        return { std::nullopt, asNumber.why };
    text = Trimmed(text);
    const std::string outOfRange = "\"" + Shown(text) + "\" is out of range for a time";
    std::size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    // The significant digits as one whole number and the power of ten it is to be scaled by.
    std::string digits;
    // In seconds, "1.5" gives the digits 15 and, one step down for the fraction, a scale of 8:
    // 1500000000 ns.
    int scale = unitDigits;
    bool fraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Leading zeros are left out so that the count of digits tells the size, yet those in
            // a fraction still lower the scale: "0.05" in milliseconds is 5 with scale 4, 50000
            // ns.
            if (!(digits.empty() && c == '0'))
                digits += c;
            if (fraction)
                --scale;
        } else if (c == '.' || (decimalComma && c == ',')) {
            fraction = true;
        } else {
            break; // the exponent: ReadNumber has checked its form
        }
    }
    if (i < text.size()) {
        const std::string_view e = text.substr(i + 1);
        int exponent = 0;
        const std::string_view ed = !e.empty() && e.front() == '+' ? e.substr(1) : e;
        const auto [end, ec] = std::from_chars(ed.data(), ed.data() + ed.size(), exponent);
        // The bound keeps the sum with scale far from overflow; a zero stays zero whatever its
        // exponent.
        if (ec != std::errc() || end != ed.data() + ed.size() || exponent > 1000 || exponent < -1000)
            return digits.empty() ? NanosRead { 0, {} } : NanosRead { std::nullopt, outOfRange };
        scale += exponent;
    }
    if (digits.empty())
        return { 0, {} };
    // Digits below a nanosecond: the first of them rounds.
    bool roundUp = false;
    // In nanoseconds, "1.6" is 16 with scale -1: the 6 rounds and 1 is left, giving 2. "0.5"
    // leaves no digits but still rounds up to 1; "0.05" has fewer digits than are to be dropped
    // and gives 0.
    if (scale < 0) {
        const auto drop = static_cast<std::size_t>(-scale);
        if (drop > digits.size()) {
            digits.clear();
        } else {
            roundUp = digits[digits.size() - drop] >= '5';
            digits.resize(digits.size() - drop);
        }
        scale = 0;
    }
    // Twenty digits without a leading zero are beyond std::int64_t anyway, and turning them away
    // here keeps the multiplications below from wrapping.
    if (digits.size() + static_cast<std::size_t>(scale) > 19)
        return { std::nullopt, outOfRange };
    std::uint64_t magnitude = 0; // under 10^19 + 1: it fits
    for (const char c : digits)
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    for (int k = 0; k < scale; ++k)
        magnitude *= 10;
    magnitude += roundUp ? 1 : 0;
    // Compared after rounding, so that a carry past the limit is caught. The lowest std::int64_t
    // is refused too, its magnitude being one over the limit, so the negation below cannot
    // overflow.
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > limit)
        return { std::nullopt, outOfRange };
    const auto v = static_cast<std::int64_t>(magnitude);
    return { negative ? -v : v, {} };
}

WholeRead ReadWhole(std::string_view text)
{
    text = Trimmed(text);
    if (text.empty())
        return { std::nullopt, "is empty where a whole number belongs" };
    std::string_view digits = text;
    if (digits.front() == '+')
        digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc() && end == digits.data() + digits.size())
        return { value, {} };
    if (ec == std::errc::result_out_of_range)
        return { std::nullopt, "\"" + Shown(text) + "\" is too large for a whole number" };
    // "1.67E+18" stops from_chars at the point yet is a number to ReadNumber, which tells a
    // reformatted value from a text such as "abc"; "12.0" is refused this way too.
    if (ReadNumber(text).value) {
        return { std::nullopt,
            "\"" + Shown(text)
                + "\" is not written out in whole digits: a long number saved through a spreadsheet "
                  "loses its last digits (export the file again and keep it away from spreadsheets)" };
    }
    return { std::nullopt, "\"" + Shown(text) + "\" is not a whole number" };
}

} // namespace rira
