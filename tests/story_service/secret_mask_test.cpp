// Masking the password and the token in texts that are logged or shown.
#include "story_service/secret_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

TEST(SecretMask, EveryOccurrenceOfEachSecretIsMasked) {
    struct Case {
        std::string text, want;
    };
    const std::string pw = "pw", token = "tok.en";
    const std::vector<Case> cases = {
        {"", ""},
        {"nothing secret", "nothing secret"},
        {"pw", "***"},
        {"a pw b tok.en c", "a *** b *** c"},
        {"pwpwpw", "*********"},  // back to back
        {"tok.entok.enpw", "*********"},
        {"ppw", "p***"},  // the search goes on after a partial match
        {"p", "p"},
        {"tok.e", "tok.e"},  // a cut-off secret is not one
        {"HTTP/1.1 400 Bad pw", "HTTP/1.1 400 Bad ***"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSecrets(c.text, {pw, token}), c.want) << c.text;
    EXPECT_EQ(MaskSecrets("a pw b", {"", ""}), "a pw b");  // no token held yet, no password set
    EXPECT_EQ(MaskSecrets("a pw b", {}), "a pw b");
}

// A token that begins with the password must not come out with its tail readable.
TEST(SecretMask, WhereSecretsOverlapTheLongerIsMaskedWhole) {
    EXPECT_EQ(MaskSecrets("x secret.tail y", {"secret", "secret.tail"}), "x *** y");
    EXPECT_EQ(MaskSecrets("x secret.tail y", {"secret.tail", "secret"}), "x *** y");
    EXPECT_EQ(MaskSecrets("secret.tai secret", {"secret", "secret.tail"}), "***.tai ***");
}

// A hostile answer made of nothing but echoed secrets, at a size the HTTP
// client still accepts, is masked in one pass (masking it occurrence by
// occurrence moved the rest of the text each time and never finished).
TEST(SecretMask, AnAnswerFullOfEchoedSecretsIsMaskedInOnePass) {
    const std::string token = "tok.eyJhbGciOi.J9-SECRET";
    std::string answer;
    for (std::size_t i = 0; answer.size() < 8u * 1024 * 1024; ++i) answer += i % 2 ? token : token + "pw";
    const std::string masked = MaskSecrets(answer, {"pw", token});
    EXPECT_EQ(masked.find(token), std::string::npos);
    EXPECT_EQ(masked.find("pw"), std::string::npos);
    EXPECT_EQ(masked.find_first_not_of('*'), std::string::npos);
}

}  // namespace
}  // namespace vesk
