// Status and Result carry an expected failure's message; a broken contract is
// logged and returns in a release build, and aborts where contracts are strict.
#include "platform/engine/result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/contract.h"

namespace vesk {
namespace {

// Both returns convert to Result<int>: an int fills the value, what Fail returns fills the error.
// For 7, 7 % 2 is 1, so the message is "7 is odd"; 8 gives 4.
Result<int> Half(int n) {
    if (n % 2) return Fail(std::to_string(n) + " is odd");
    return n / 2;
}

TEST(Result, CarriesAValueOrTheReasonThereIsNone) {
    Result<int> half = Half(8);
    ASSERT_TRUE(half);
    EXPECT_EQ(*half, 4);
    // A Result that holds a value still answers error(), with an empty string.
    EXPECT_TRUE(half.error().empty());
    EXPECT_TRUE(half.status());

    Result<int> odd = Half(7);
    EXPECT_FALSE(odd);
    EXPECT_EQ(odd.error(), "7 is odd");
    EXPECT_EQ(odd.value_or(-1), -1);
    EXPECT_EQ(odd.status().error(), "7 is odd");

    Status done;
    EXPECT_TRUE(done);
    Status failed = Fail("disk full");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "disk full");
}

int CheckedIndex(Log& log, const std::vector<int>& v, std::size_t i) {
    // With i == 2 and two elements the check fails and the macro itself returns -1, so v[i] is not
    // evaluated.
    VESK_CHECK_OR_RETURN(log, i < v.size(), -1);
    return v[i];
}

TEST(Contract, ABrokenContractIsLoggedAndReturnsOrAborts) {
    Log log;
    std::vector<std::string> lines;
    log.AddSink([&](LogLevel level, std::string_view text) {
        // Lines of other levels are dropped, so the count below is of errors alone.
        if (level == LogLevel::Error) lines.emplace_back(text);
    });
    const std::vector<int> v{10, 20};
    EXPECT_EQ(CheckedIndex(log, v, 1), 20);
    EXPECT_TRUE(lines.empty());
#if defined(VESK_STRICT_CONTRACTS)
    // The expected text is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(CheckedIndex(log, v, 2), "Contract broken: i < v.size\\(\\)");
#else
    EXPECT_EQ(CheckedIndex(log, v, 2), -1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Contract broken: i < v.size()"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("result_test.cpp"), std::string::npos) << lines[0];
#endif
}

}  // namespace
}  // namespace vesk
