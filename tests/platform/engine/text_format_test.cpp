/*
 * Pins the exact text that numbers turn into and the strings that turn back into numbers. Tables
 * pair an input with its expected result, and a loop compares them, naming the row that fails. The
 * general format rounds to a fixed count of significant digits and so can lose precision, while
 * the round-trip format keeps enough digits to recover the value. The parser closes the circle:
 * text from both formats is fed to it and compared with the starting number.
 */
#include "platform/engine/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace vesk {
namespace {

// Plain notation holds while the exponent is from -4 to 6: 1234567 stays plain, but 1e7 becomes
// 1E+07 and 0.00001 becomes 1E-05. Zero keeps its sign.
TEST(FormatGeneralTest, SinglePrecisionShowsSevenSignificantDigits) {
    const std::vector<std::pair<float, std::string>> cases = {
        {1.0f, "1"},
        {2.5f, "2.5"},
        {1000.0f, "1000"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.3333333"},
        {44.39f, "44.39"},
        {-12.75f, "-12.75"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {1e7f, "1E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1.5e-10f, "1.5E-10"},
        {3e38f, "3E+38"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatGeneral(value), text) << text;
}

// Here plain notation reaches 15 integer digits; a sixteenth forces an exponent and rounding, so
// 1234567890123456 ends in ...346E+15. The sum 0.1 + 0.2 is stored slightly above 0.3, and the
// rounding hides that.
TEST(FormatGeneralTest, DoublePrecisionShowsFifteenSignificantDigits) {
    const std::vector<std::pair<double, std::string>> cases = {
        {1000.0 / 111000.0, "0.00900900900900901"},
        {-1000.0 / 111000.0, "-0.00900900900900901"},
        {1.0, "1"},
        {0.1 + 0.2, "0.3"},
        {44.39, "44.39"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E+15"},
        {0.00001, "1E-05"},
        {0.0001234, "0.0001234"},
        {-1e-300, "-1E-300"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatGeneral(value), text) << text;
}

// Exponents are lower case here, unlike FormatGeneral's.
TEST(FormatRoundTripTest, ShortestTextThatReadsBackTheSameNumber) {
    const std::vector<std::pair<float, std::string>> floats = {
        {10.5f, "10.5"},
        {-3.25f, "-3.25"},
        {10.123456789f, "10.123457"},
        {44.39123f, "44.39123"},
        {8.980497f, "8.980497"},
        {0.0f, "0"},
        {1e-05f, "1e-05"},
        {100.0f, "100"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const auto& [value, text] : floats) EXPECT_EQ(FormatRoundTrip(value), text) << text;
    EXPECT_EQ(FormatRoundTrip(100.0), "100");
    // The unsuffixed literal is a double; as a float it would collapse to 20.
    EXPECT_EQ(FormatRoundTrip(20.000000123), "20.000000123");
    // Every float of a latitude's range comes back bit for bit, where seven
    // significant digits would move it by up to half a unit of the 7th digit.
    for (float v = 44.0f; v < 44.001f; v = std::nextafter(v, 45.0f)) {
        auto parsed = ParseGeneralNumber(FormatRoundTrip(v));
        ASSERT_TRUE(parsed.has_value());
        // The parser yields a double, which equals v only once narrowed to float.
        ASSERT_EQ(static_cast<float>(*parsed), v) << FormatRoundTrip(v);
    }
}

// Rounding can carry into the integer part (0.96 gives 1.0), and a negative value rounded to zero
// keeps its minus sign.
TEST(FormatFixedTest, ExactlyTheGivenDecimals) {
    const std::vector<std::tuple<double, int, std::string>> cases = {
        {1.5, 6, "1.500000"},
        {2, 2, "2.00"},
        {12.34, 1, "12.3"},
        {12.35, 1, "12.3"},  // 12.35 is 12.3499...
        {0.96, 1, "1.0"},
        {-0.04, 1, "-0.0"},
        {7, 0, "7"},
        {1234567.891, 2, "1234567.89"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
    };
    for (const auto& [value, decimals, text] : cases) EXPECT_EQ(FormatFixed(value, decimals), text) << text;
}

TEST(ParseGeneralNumberTest, ReadsWholeDecimalNumbersOnly) {
    // Surrounding whitespace is accepted, but hex, NaN and infinity spellings are not, and 1e999
    // is refused because it overflows a double.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"03", 3.0},
        {"44.39", 44.39},
        {"-0.5", -0.5},
        {"+2", 2.0},
        {" \t7 \n", 7.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-05", 1e-5},
        {"-1.5e+2", -150.0},
        {"0", 0.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"Infinity", std::nullopt},
        {"1e", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1e999", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseGeneralNumber(text), value) << "'" << text << "'";
}

TEST(ParseGeneralNumberTest, ReadsBackWhatFormatGeneralWrites) {
    // Each value has at most 15 significant digits, so FormatGeneral drops nothing from it.
    for (double value : {0.00900900900900901, -123.456, 1e-5, 6.02214076e23, 44.39}) {
        auto parsed = ParseGeneralNumber(FormatGeneral(value));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_DOUBLE_EQ(*parsed, value);
    }
}

}  // namespace
}  // namespace vesk
