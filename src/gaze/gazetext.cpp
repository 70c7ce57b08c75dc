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
    if (ReadNumber(text).value) {
        return { std::nullopt,
            "\"" + Shown(text)
                + "\" is not written out in whole digits: a long number saved through a spreadsheet "
                  "loses its last digits (export the file again and keep it away from spreadsheets)" };
    }
    return { std::nullopt, "\"" + Shown(text) + "\" is not a whole number" };
}

} // namespace rira
