// Numbers as the window shows and reads them: typed decimal text (UTF-8) with the user's decimal
// separator, and the fixed patterns "0000.00000" (coordinates) and "0000.00" (distances).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rira {

// The user's decimal separator: one character, kept whole as UTF-8, so that the Arabic and
// Persian separator U+066B (two bytes) is not squeezed into one. A plain char converts to it.
class DecimalSeparator {
public:
    constexpr DecimalSeparator(char c) // NOLINT: '.' and ',' stand for themselves
        : m_text { c, 0, 0, 0 }
        , m_size(1)
    {
    }
    // One UTF-8 character of at most 4 bytes; "." for anything else (an empty text among it).
    static DecimalSeparator fromUtf8(std::string_view text);

    std::string_view text() const { return { m_text, m_size }; }
    bool isPeriod() const { return m_size == 1 && m_text[0] == '.'; }
    bool operator==(const DecimalSeparator& other) const { return text() == other.text(); }

private:
    char m_text[4];
    std::size_t m_size;
};

// A typed decimal number: optional spaces, an optional sign, digits with at most one decimal
// separator (digits on at least one side of it), optional spaces. No digit grouping, no exponent.
// Returns nothing for any other text.
std::optional<double> textToDouble(std::string_view text, DecimalSeparator decimalSeparator);

// The same text rounded to the nearest integer, a value exactly halfway going to the even
// neighbour (7.5 -> 8, 6.5 -> 6). Returns nothing when the text is not a number or the rounded
// value does not fit the type.
std::optional<std::int32_t> textToInt32(std::string_view text, DecimalSeparator decimalSeparator);
std::optional<std::int16_t> textToInt16(std::string_view text, DecimalSeparator decimalSeparator);

// Renders value with at least minIntegerDigits digits before the separator (leading zeros) and
// exactly `decimals` digits after it, rounded; a leading minus sign when negative; no grouping.
std::string formatFixed(double value, int minIntegerDigits, int decimals, DecimalSeparator decimalSeparator);

// "0000.00000"
inline std::string formatCoordinate(double value, DecimalSeparator decimalSeparator)
{
    return formatFixed(value, 4, 5, decimalSeparator);
}

// "0000.00"
inline std::string formatDistance(double value, DecimalSeparator decimalSeparator)
{
    return formatFixed(value, 4, 2, decimalSeparator);
}

} // namespace rira
