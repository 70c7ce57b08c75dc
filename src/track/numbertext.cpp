#include "numbertext.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace rira {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a checked decimal text; the views point into the caller's text.
struct DecimalParts {
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    std::string_view body; // sign, digits and separator without the surrounding blanks
};

// Checks the form of a typed number; nothing when the text is not one.
std::optional<DecimalParts> splitDecimal(std::string_view text, char separator)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;

    DecimalParts parts;
    parts.body = text.substr(b, e - b);
    std::size_t i = b;
    if (i < e && (text[i] == '+' || text[i] == '-')) {
        parts.negative = text[i] == '-';
        ++i;
    }
    const std::size_t intBegin = i;
    while (i < e && isDigit(text[i]))
        ++i;
    parts.integerDigits = text.substr(intBegin, i - intBegin);
    if (i < e && text[i] == separator) {
        ++i;
        const std::size_t fracBegin = i;
        while (i < e && isDigit(text[i]))
            ++i;
        parts.fractionDigits = text.substr(fracBegin, i - fracBegin);
    }
    if (i != e || (parts.integerDigits.empty() && parts.fractionDigits.empty()))
        return std::nullopt;
    return parts;
}

// The text rounded to a whole number, exactly (no detour through double, so that 2.5000000000000001
// still rounds up); nothing when it does not fit [lo, hi].
std::optional<std::int64_t> roundDecimal(std::string_view text, char separator, std::int64_t lo, std::int64_t hi)
{
    const auto parts = splitDecimal(text, separator);
    if (!parts)
        return std::nullopt;

    // Any magnitude above this is out of range for every caller; stop accumulating there.
    constexpr std::uint64_t cap = std::uint64_t { 1 } << 40;
    std::uint64_t magnitude = 0;
    for (char c : parts->integerDigits) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > cap)
            return std::nullopt;
    }

    const std::string_view frac = parts->fractionDigits;
    if (!frac.empty()) {
        const int first = frac[0] - '0';
        bool restNonZero = false;
        for (std::size_t k = 1; k < frac.size(); ++k)
            restNonZero = restNonZero || frac[k] != '0';
        const bool up = first > 5 || (first == 5 && (restNonZero || magnitude % 2 == 1));
        if (up)
            ++magnitude;
    }

    const std::int64_t value
        = parts->negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < lo || value > hi)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> textToDouble(std::string_view text, char decimalSeparator)
{
    const auto parts = splitDecimal(text, decimalSeparator);
    if (!parts)
        return std::nullopt;

    // from_chars takes no '+' and only the period; the body is already known to be well formed.
    std::string_view body = parts->body;
    if (body.front() == '+')
        body.remove_prefix(1);

    double value = 0.0;
    std::from_chars_result r {};
    if (decimalSeparator == '.') {
        r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
    } else {
        std::string copy(body);
        for (char& c : copy)
            if (c == decimalSeparator)
                c = '.';
        r = std::from_chars(copy.data(), copy.data() + copy.size(), value, std::chars_format::fixed);
    }
    // out of range: more digits than a double can hold (or a value too small to tell from zero)
    if (r.ec != std::errc {})
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> textToInt32(std::string_view text, char decimalSeparator)
{
    const auto v = roundDecimal(text, decimalSeparator, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max());
    if (!v)
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

std::optional<std::int16_t> textToInt16(std::string_view text, char decimalSeparator)
{
    const auto v = roundDecimal(text, decimalSeparator, std::numeric_limits<std::int16_t>::min(),
        std::numeric_limits<std::int16_t>::max());
    if (!v)
        return std::nullopt;
    return static_cast<std::int16_t>(*v);
}

std::string formatFixed(double value, int minIntegerDigits, int decimals, char decimalSeparator)
{
    if (decimals < 0)
        decimals = 0;
    // The largest double has 309 integer digits; room for those, the sign, the point and decimals.
    std::string buffer(static_cast<std::size_t>(320 + decimals), '\0');
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
        decimals);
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
        out[out.size() - digits.size() + point] = decimalSeparator;
    return out;
}

} // namespace rira
