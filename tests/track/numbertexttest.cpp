// Reading typed numbers and writing the fixed display patterns.
#include "track/numbertext.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

using namespace rira;

namespace {

// One row of the reading test. An empty expected means the text must be refused; a zero there
// means it was read as a number, so refusal and zero stay distinct.
struct DoubleCase {
    std::string text;
    char separator;
    std::optional<double> expected;
};

TEST(NumberText, ReadsDecimalTextOrRefusesIt)
{
    // Blanks and tabs around the number are skipped, but a blank inside it refuses the whole text.
    // Leading zeros are accepted, so " -0012,50000 ", the padded form that the fixed patterns
    // write, reads as -12.5. A digit is needed on at least one side of the separator: ".5" and
    // "5." pass, "." does not.
    const DoubleCase cases[] = {
        { "12.5", '.', 12.5 },
        { "  12.5  ", '.', 12.5 },
        { "\t7\t", '.', 7.0 },
        { "-0.25", '.', -0.25 },
        { "+3", '.', 3.0 },
        { ".5", '.', 0.5 },
        { "5.", '.', 5.0 },
        { "4447.72882", '.', 4447.72882 },
        { "12,5", ',', 12.5 },
        { " -0012,50000 ", ',', -12.5 },
        // the other separator is not a decimal point
        { "12.5", ',', std::nullopt },
        { "12,5", '.', std::nullopt },
        // grouping, exponents, words and stray characters are not numbers
        { "1,234.5", '.', std::nullopt },
        { "1 234", '.', std::nullopt },
        { "1e5", '.', std::nullopt },
        { "0x10", '.', std::nullopt },
        { "inf", '.', std::nullopt },
        { "nan", '.', std::nullopt },
        { "12.5x", '.', std::nullopt },
        { "1.2.3", '.', std::nullopt },
        { "--1", '.', std::nullopt },
        { "-", '.', std::nullopt },
        { ".", '.', std::nullopt },
        { "", '.', std::nullopt },
        { "   ", '.', std::nullopt },
        // more digits than any double
        { std::string(400, '9'), '.', std::nullopt },
        // closer to zero than any double: zero, as its whole-number reading is
        { "0." + std::string(400, '0') + "1", '.', 0.0 },
        { "-0," + std::string(400, '0') + "1", ',', -0.0 },
        { "0." + std::string(320, '0') + "5", '.', 5e-321 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\" separator '" + c.separator + "'");
        // Compares presence and value together, with no tolerance. Since 0.0 == -0.0, the rows
        // that expect a zero accept either sign.
        EXPECT_EQ(textToDouble(c.text, c.separator), c.expected);
    }
}

// Shared by the 32-bit and 16-bit tests. The expected value is wider than either result, so a row
// can state any limit without narrowing.
struct IntCase {
    std::string text;
    char separator;
    std::optional<std::int64_t> expected;
};

TEST(NumberText, RoundsToThirtyTwoBitHalfToEvenWithinRange)
{
    constexpr std::int64_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int32_t>::min();
    // The range is judged after rounding. "-2147483648.5" lies below the minimum but ties to the
    // even -2147483648 and is accepted, while "2147483647.5" ties to 2147483648, one past the
    // maximum, and is refused. "2147483646.5" goes down to the even 2147483646.
    const IntCase cases[] = {
        { "42", '.', 42 },
        { " -42 ", '.', -42 },
        { "7.6", '.', 8 },
        { "7.4", '.', 7 },
        { "7.5", '.', 8 },
        { "6.5", '.', 6 },
        { "-6.5", '.', -6 },
        { "-7.5", '.', -8 },
        { "0.5", '.', 0 },
        { "-0.5", '.', 0 },
        { "12.0", '.', 12 },
        { "3,5", ',', 4 },
        // a tie is judged on the exact digits, not on a double near them
        { "2.50000000000000000001", '.', 3 },
        { "2.49999999999999999999", '.', 2 },
        { "2147483647", '.', max },
        { "2147483646.5", '.', 2147483646 },
        { "2147483647.5", '.', std::nullopt },
        { "2147483648", '.', std::nullopt },
        { "-2147483648", '.', min },
        { "-2147483648.5", '.', min },
        { "-2147483649", '.', std::nullopt },
        { "99999999999999999999999", '.', std::nullopt },
        { "7.5", ',', std::nullopt },
        { "seven", '.', std::nullopt },
        { "", '.', std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        const auto v = textToInt32(c.text, c.separator);
        // Stops the test when only one side has a value, so both dereferences below are reached
        // only when both exist.
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.expected);
        }
    }
}

TEST(NumberText, RoundsToSixteenBitWithinRange)
{
    // The same rules at the narrower limits: "32766.5" ties to the even 32766, while "32767.5"
    // ties to 32768, which no longer fits. "-1,5" ties to -2.
    const IntCase cases[] = {
        { "32767", '.', 32767 },
        { "32766.5", '.', 32766 },
        { "32767.5", '.', std::nullopt },
        { "32768", '.', std::nullopt },
        { "40000", '.', std::nullopt },
        { "-32768", '.', -32768 },
        { "-32769", '.', std::nullopt },
        { "-1,5", ',', -2 },
        { "1x", '.', std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        const auto v = textToInt16(c.text, c.separator);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.expected);
        }
    }
}

// integerDigits is a minimum that is filled with zeros, not a limit; decimals is an exact count.
struct FormatCase {
    double value;
    int integerDigits;
    int decimals;
    char separator;
    std::string expected;
};

TEST(NumberText, WritesFixedPatterns)
{
    // 0.125 and 0.375 are exact in binary, so they are true ties at two decimals: 0.12 and 0.38
    // both end in an even digit. With no decimals the separator is left out as well, and with
    // integerDigits 0 the 7 of 7.0 is still written.
    const FormatCase cases[] = {
        { 12.5, 4, 5, '.', "0012.50000" },
        { 4447.72882, 4, 5, '.', "4447.72882" },
        { 4447.728824, 4, 5, '.', "4447.72882" },
        { 4447.728826, 4, 5, '.', "4447.72883" },
        { 12.5, 4, 5, ',', "0012,50000" },
        { -12.5, 4, 5, '.', "-0012.50000" },
        { 0.0, 4, 5, '.', "0000.00000" },
        { -0.0, 4, 5, '.', "0000.00000" },
        { -0.000001, 4, 5, '.', "0000.00000" }, // rounds to zero: no minus sign
        { 12345.678901, 4, 5, '.', "12345.67890" }, // more digits when the value needs them
        { 1234567.0, 4, 2, '.', "1234567.00" }, // no grouping
        { 1234.567, 4, 2, ',', "1234,57" },
        { 0.125, 4, 2, '.', "0000.12" }, // exactly halfway: to the even neighbour
        { 0.375, 4, 2, '.', "0000.38" },
        { 2.5, 1, 0, '.', "2" },
        { 7.0, 0, 1, '.', "7.0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatFixed(c.value, c.integerDigits, c.decimals, c.separator), c.expected);
    }
    // Both helpers pad to four integer digits; coordinates carry five decimals and distances two.
    EXPECT_EQ(formatCoordinate(12.5, '.'), "0012.50000");
    EXPECT_EQ(formatDistance(3.14159, ','), "0003,14");
}

TEST(NumberText, ShownValueReadsBackToTheSameText)
{
    // Includes values close to a rounding boundary at the fifth decimal, a small negative that
    // does not round to zero, and one with more than four integer digits.
    const double values[] = { 4447.728824, 9215.100005, -0.000049, 12.5, 0.1, 1e7 + 0.123456, -3601.999995 };
    for (const char separator : { '.', ',' }) {
        for (const double v : values) {
            const std::string shown = formatCoordinate(v, separator);
            SCOPED_TRACE(shown);
            const auto back = textToDouble(shown, separator);
            ASSERT_TRUE(back.has_value());
            // Texts are compared, not doubles, because display drops digits: 4447.728824 is shown
            // as 4447.72882 and reads back as that shorter number. Showing it again must not move
            // the last digit.
            EXPECT_EQ(formatCoordinate(*back, separator), shown);
        }
    }
}

// Short numbers take a quicker path than long ones; both must give the correctly rounded double.
TEST(NumberText, ReadsEveryDecimalToTheNearestDouble)
{
    // The fixed seed gives the same sequence of texts on every run, so a failure can be repeated.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 18);
        std::string text = random() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d)
            text += static_cast<char>('0' + random() % 10);
        // Counts back from the end by 0 to digits places, so the point never lands before the
        // minus sign: "-123" can become "-.123", "-1.23" or "-123.".
        text.insert(text.size() - random() % static_cast<std::uint64_t>(digits + 1), ".");
        // Drops a trailing point about half the time, so that plain whole numbers are tried too.
        if (text.back() == '.' && text.size() > 1 && random() % 2)
            text.pop_back();
        double expected = 0.0;
        // std::from_chars serves as the reference: it rounds to the nearest double and takes a
        // period whatever the locale. It accepts a leading minus but no plus, which suits the
        // signs generated above.
        std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed);
        const auto v = textToDouble(text, '.');
        ASSERT_TRUE(v.has_value()) << text;
        // Exact equality is intended: a result one step away from the nearest double must fail.
        ASSERT_EQ(*v, expected) << text;
    }
}

// The Arabic and Persian decimal separator U+066B is two bytes in UTF-8: it is written and read
// whole, never cut to one byte (which would be a NUL).
TEST(NumberText, KeepsASeparatorOfSeveralBytesWhole)
{
    const DecimalSeparator arabic = DecimalSeparator::fromUtf8("\xD9\xAB");
    EXPECT_EQ(arabic.text(), "\xD9\xAB");
    // The literal is split after the separator because a hex escape takes in every hex digit that
    // follows, so "\xAB70780" would be read as one oversized escape.
    EXPECT_EQ(formatCoordinate(4447.7078, arabic), "4447\xD9\xAB" "70780");
    EXPECT_EQ(formatDistance(-3.5, arabic), "-0003\xD9\xAB" "50");
    EXPECT_EQ(textToDouble(" 4447\xD9\xAB" "70780 ", arabic), 4447.7078);
    // Ties still go to the even neighbour with this separator: 7.5 gives 8, and -6.5 on the next
    // line gives -6.
    EXPECT_EQ(textToInt32("7\xD9\xAB" "5", arabic), 8);
    EXPECT_EQ(textToInt16("-6\xD9\xAB" "5", arabic), -6);
    // In turn: a period, the first byte alone, the separator twice, and the second byte alone.
    for (const char* refused : { "4447.7", "4447\xD9", "4447\xD9\xAB\xD9\xAB" "1", "4447\xAB" "5" })
        EXPECT_EQ(textToDouble(refused, arabic), std::nullopt) << refused;
    // Half a separator after a valid digit refuses the text instead of yielding 4.
    EXPECT_EQ(textToInt32("4\xD9", arabic), std::nullopt);

    // Anything that is not one whole character falls back to the period.
    for (const char* bad : { "", "\xD9", "\xAB", "ab", "\xD9\x41" })
        EXPECT_EQ(DecimalSeparator::fromUtf8(bad), DecimalSeparator('.')) << bad;
    EXPECT_EQ(DecimalSeparator::fromUtf8(","), DecimalSeparator(','));
}

} // namespace
