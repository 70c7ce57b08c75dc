// Reading numbers and quoting text for the readers' messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rira {

// "0xE9"
std::string HexByte(unsigned char byte);

// Offending text as it can be shown between quotes in a message: cut to a readable length, control
// characters written as \xNN.
std::string Shown(std::string_view text);

// A number read whole from `text` (blanks around allowed): a decimal with an optional sign,
// fraction and exponent. No NaN, no infinity. With `decimalComma`, a comma is taken as the
// decimal separator too (tables saved with a comma locale).
struct NumberRead {
    std::optional<double> value;
    std::string why; // when there is no value: "is not a number", "is not a finite number", ...
};
NumberRead ReadNumber(std::string_view text, bool decimalComma = false);

// A whole number read exactly (blanks around allowed). A value written with an exponent or a
// fraction ("1.67041E+18", as a spreadsheet saves a long number) is refused: its digits are gone.
struct WholeRead {
    std::optional<std::int64_t> value;
    std::string why;
};
WholeRead ReadWhole(std::string_view text);

// A time written in decimal read exactly as whole nanoseconds, never through a binary fraction:
// "1234.567891234" seconds is 1234567891234 ns to the last digit, whatever its size. `unitDigits`
// says what the text counts: 9 for seconds, 6 for milliseconds, 3 for microseconds, 0 for
// nanoseconds. Sign, fraction and exponent as ReadNumber takes them; digits below a nanosecond are
// rounded to the nearest, a half away from zero. A time beyond std::int64_t's nanoseconds (292 years
// either way) is refused as out of range.
struct NanosRead {
    std::optional<std::int64_t> value;
    std::string why;
};
NanosRead ReadNanos(std::string_view text, int unitDigits, bool decimalComma = false);

// Blanks (spaces, tabs) off both ends.
std::string_view Trimmed(std::string_view text);

} // namespace rira
