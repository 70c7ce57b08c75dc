#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace rira {

namespace {

    bool isBlank(char c)
    {
        return c == ' ' || c == '\t';
    }
    bool isDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // Narrows [b, e) to the text between the blanks around it.
    void trimBlanks(const char*& b, const char*& e)
    {
        while (b < e && isBlank(*b))
            ++b;
        while (e > b && isBlank(e[-1]))
            --e;
    }

    // Whether the number in [b, e) (a sign, digits, a period, digits) has only zeros before its point.
    bool belowOne(const char* b, const char* e)
    {
        if (b < e && *b == '-')
            ++b;
        for (; b < e && *b != '.'; ++b) {
            if (*b != '0')
                return false;
        }
        return true;
    }

    constexpr double powersOfTen[]
        = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16 };

    // A period-separated number in [b, e) without blanks; from_chars in fixed format takes exactly the
    // typed form (no exponent, no hexadecimal) apart from a leading '+' and the words "inf" and "nan".
    std::optional<double> parsePeriodDecimal(const char* b, const char* e)
    {
        if (b < e && *b == '+') {
            ++b;
            if (b < e && *b == '-')
                return std::nullopt;
        }
        // The usual short number: its digits make an integer a double holds exactly, and dividing
        // by an exact power of ten rounds once, correctly, so the result equals from_chars' own.
        {
            const char* p = b;
            const bool negative = p < e && *p == '-';
            if (negative)
                ++p;
            std::uint64_t mantissa = 0;
            int digits = 0;
            int decimals = 0;
            for (; p < e && isDigit(*p) && digits < 16; ++p, ++digits)
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            if (p < e && *p == '.') {
                for (++p; p < e && isDigit(*p) && digits < 16; ++p, ++digits, ++decimals)
                    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            }
            if (p == e && digits > 0 && digits <= 15) {
                const double v = static_cast<double>(mantissa) / powersOfTen[decimals];
                return negative ? -v : v;
            }
        }
        double value = 0.0;
        const auto r = std::from_chars(b, e, value, std::chars_format::fixed);
        // A value too small for any double (every digit before the point a zero) is nearest to zero,
        // as its whole-number reading is; too large a value is no number.
        if (r.ec == std::errc::result_out_of_range && r.ptr == e && belowOne(b, e))
            return b < e && *b == '-' ? -0.0 : 0.0;
        if (r.ec != std::errc {} || r.ptr != e || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    // The text rounded to a whole number, exactly (no detour through double, so that 2.5000000000000001
    // still rounds up); nothing when it is no number or does not fit [lo, hi].
    std::optional<std::int64_t> roundDecimal(
        std::string_view text, std::string_view separator, std::int64_t lo, std::int64_t hi)
    {
        const char* p = text.data();
        const char* e = p + text.size();
        trimBlanks(p, e);
        bool negative = false;
        if (p < e && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }

        // Any magnitude above this is out of range for every caller; stop accumulating there.
        constexpr std::uint64_t cap = std::uint64_t { 1 } << 40;
        std::uint64_t magnitude = 0;
        bool digits = false;
        bool tooLarge = false;
        for (; p < e && isDigit(*p); ++p) {
            digits = true;
            if (!tooLarge)
                magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
            tooLarge = tooLarge || magnitude > cap;
        }
        if (std::string_view(p, static_cast<std::size_t>(e - p)).starts_with(separator)) {
            p += separator.size();
            int first = -1;
            bool restNonZero = false;
            for (; p < e && isDigit(*p); ++p) {
                digits = true;
                if (first < 0)
                    first = *p - '0';
                else
                    restNonZero = restNonZero || *p != '0';
            }
            if (first > 5 || (first == 5 && (restNonZero || magnitude % 2 == 1)))
                ++magnitude;
        }
        if (p != e || !digits || tooLarge)
            return std::nullopt;

        const std::int64_t value
            = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        if (value < lo || value > hi)
            return std::nullopt;
        return value;
    }

} // namespace

DecimalSeparator DecimalSeparator::fromUtf8(std::string_view text)
{
    if (text.empty() || text.size() > 4)
        return '.';
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length != text.size())
        return '.';
    DecimalSeparator s('.');
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return '.';
        s.m_text[i] = text[i];
    }
    s.m_size = length;
    return s;
}

std::optional<double> textToDouble(std::string_view text, DecimalSeparator decimalSeparator)
{
    const char* b = text.data();
    const char* e = b + text.size();
    trimBlanks(b, e);
    if (decimalSeparator.isPeriod())
        return parsePeriodDecimal(b, e);

    // Another separator: a period is then no part of a number.
    const std::string_view separator = decimalSeparator.text();
    std::string copy;
    for (std::string_view rest(b, static_cast<std::size_t>(e - b)); !rest.empty();) {
        if (rest.front() == '.')
            return std::nullopt;
        if (rest.starts_with(separator)) {
            copy += '.';
            rest.remove_prefix(separator.size());
        } else {
            copy += rest.front();
            rest.remove_prefix(1);
        }
    }
    return parsePeriodDecimal(copy.data(), copy.data() + copy.size());
}

std::optional<std::int32_t> textToInt32(std::string_view text, DecimalSeparator decimalSeparator)
{
    const auto v = roundDecimal(text, decimalSeparator.text(), std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max());
    if (!v)
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

std::optional<std::int16_t> textToInt16(std::string_view text, DecimalSeparator decimalSeparator)
{
    const auto v = roundDecimal(text, decimalSeparator.text(), std::numeric_limits<std::int16_t>::min(),
        std::numeric_limits<std::int16_t>::max());
    if (!v)
        return std::nullopt;
    return static_cast<std::int16_t>(*v);
}

std::string formatFixed(double value, int minIntegerDigits, int decimals, DecimalSeparator decimalSeparator)
{
    if (decimals < 0)
        decimals = 0;
    // The largest double has 309 integer digits; room for those, the sign, the point and decimals.
    std::string buffer(static_cast<std::size_t>(320 + decimals), '\0');
    const auto r = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    buffer.resize(static_cast<std::size_t>(r.ptr - buffer.data()));

    std::string_view digits = buffer;
    bool negative = false;
    if (!digits.empty() && digits.front() == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    if (digits.empty() || !isDigit(digits.front()))
        return buffer; // infinity or not-a-number: nothing to pad

    // A value that rounds to zero is shown as zero, not as "-0000.00000".
    if (negative && digits.find_first_not_of("0.") == std::string_view::npos)
        negative = false;

    const std::size_t point = digits.find('.');
    const std::size_t integerDigits = point == std::string_view::npos ? digits.size() : point;

    std::string out;
    out.reserve(digits.size() + 2 + static_cast<std::size_t>(minIntegerDigits > 0 ? minIntegerDigits : 0));
    if (negative)
        out.push_back('-');
    if (minIntegerDigits > 0 && integerDigits < static_cast<std::size_t>(minIntegerDigits))
        out.append(static_cast<std::size_t>(minIntegerDigits) - integerDigits, '0');
    out.append(digits);
    if (point != std::string_view::npos)
        out.replace(out.size() - digits.size() + point, 1, decimalSeparator.text());
    return out;
}

} // namespace rira
