// Numbers as the window shows and reads them: typed decimal text with the user's decimal
// separator, and the fixed patterns "0000.00000" (coordinates) and "0000.00" (distances).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rira {

// A typed decimal number: optional spaces, an optional sign, digits with at most one decimal
// separator (digits on at least one side of it), optional spaces. No digit grouping, no exponent.
// Returns nothing for any other text.
std::optional<double> textToDouble(std::string_view text, char decimalSeparator);

// The same text rounded to the nearest integer, a value exactly halfway going to the even
// neighbour (7.5 -> 8, 6.5 -> 6). Returns nothing when the text is not a number or the rounded
// value does not fit the type.
std::optional<std::int32_t> textToInt32(std::string_view text, char decimalSeparator);
std::optional<std::int16_t> textToInt16(std::string_view text, char decimalSeparator);

// Renders value with at least minIntegerDigits digits before the separator (leading zeros) and
// exactly `decimals` digits after it, rounded; a leading minus sign when negative; no grouping.
std::string formatFixed(double value, int minIntegerDigits, int decimals, char decimalSeparator);

// "0000.00000"
inline std::string formatCoordinate(double value, char decimalSeparator)
{
    return formatFixed(value, 4, 5, decimalSeparator);
}

// "0000.00"
inline std::string formatDistance(double value, char decimalSeparator)
{
    return formatFixed(value, 4, 2, decimalSeparator);
}

} // namespace rira
