#include "platform/engine/text_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

TEST(FormatGeneralTest, SinglePrecisionShowsSevenSignificantDigits) {
    const std::vector<std::pair<float, std::string>> cases = {
        {1.0f, "1"}, {2.5f, "2.5"}, {1000.0f, "1000"}, {0.0f, "0"}, {-0.0f, "-0"},
        {0.1f, "0.1"}, {1.0f / 3.0f, "0.3333333"}, {44.39f, "44.39"}, {-12.75f, "-12.75"},
        {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"}, {1e7f, "1E+07"},
        {0.0001f, "0.0001"}, {0.00001f, "1E-05"}, {1.5e-10f, "1.5E-10"}, {3e38f, "3E+38"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatGeneral(value), text) << text;
}

TEST(FormatGeneralTest, DoublePrecisionShowsFifteenSignificantDigits) {
    const std::vector<std::pair<double, std::string>> cases = {
        {1000.0 / 111000.0, "0.00900900900900901"},
        {-1000.0 / 111000.0, "-0.00900900900900901"},
        {1.0, "1"}, {0.1 + 0.2, "0.3"}, {44.39, "44.39"}, {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E+15"}, {0.00001, "1E-05"}, {0.0001234, "0.0001234"},
        {-1e-300, "-1E-300"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatGeneral(value), text) << text;
}

TEST(ParseGeneralNumberTest, ReadsWholeDecimalNumbersOnly) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"03", 3.0}, {"44.39", 44.39}, {"-0.5", -0.5}, {"+2", 2.0}, {" \t7 \n", 7.0}, {".5", 0.5},
        {"5.", 5.0}, {"1e3", 1000.0}, {"1E-05", 1e-5}, {"-1.5e+2", -150.0}, {"0", 0.0},
        {"", std::nullopt}, {"   ", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
        {"1,5", std::nullopt}, {"0x10", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"-inf", std::nullopt}, {"Infinity", std::nullopt}, {"1e", std::nullopt}, {"--1", std::nullopt},
        {"+-1", std::nullopt}, {"1 2", std::nullopt}, {".", std::nullopt}, {"-", std::nullopt},
        {"1e999", std::nullopt}, {"12abc", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseGeneralNumber(text), value) << "'" << text << "'";
}

TEST(ParseGeneralNumberTest, ReadsBackWhatFormatGeneralWrites) {
    for (double value : {0.00900900900900901, -123.456, 1e-5, 6.02214076e23, 44.39}) {
        auto parsed = ParseGeneralNumber(FormatGeneral(value));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_DOUBLE_EQ(*parsed, value);
    }
}

}  // namespace
}  // namespace vesk
