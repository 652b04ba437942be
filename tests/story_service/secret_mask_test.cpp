// Masking the token and the password where the story service's messages
// carry them, and nowhere else.
#include "story_service/secret_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

TEST(SecretMask, MasksTheTokenMemberThePasswordFieldAndTheAuthorizationHeader) {
    struct Case {
        std::string text, want;
    };
    const std::vector<Case> cases = {
        // The login answer, compact and spaced out, also with the key escaped.
        {R"({"jwt":"eyJhbGciOiJIUzI1NiJ9.eyJpZCI6MX0.sig","user":{"id":1,"username":"curator"}})",
         R"({"jwt":"***","user":{"id":1,"username":"curator"}})"},
        {"{ \"jwt\" :\n \"tok\\\"en\" }", "{ \"jwt\" :\n \"***\" }"},
        {R"({"\u006Awt":"tok"})", R"({"\u006Awt":"***"})"},
        {R"([{"a":{"jwt":"x"}},{"jwt":"y"}])", R"([{"a":{"jwt":"***"}},{"jwt":"***"}])"},
        // Cut off inside the token: masked to the end.
        {R"({"jwt":"eyJhbGci)", R"({"jwt":"***)"},
        // A login sent as a form or as JSON.
        {"identifier=curator&password=p%40ss%3Dw", "identifier=curator&password=***"},
        {"password=abc&identifier=x", "password=***&identifier=x"},
        {R"({"identifier":"curator","password":"hunter2"})", R"({"identifier":"curator","password":"***"})"},
        // Header lines, any letter case, the rest of the line only.
        {"Authorization: Bearer eyJ.x.y\r\nAccept: */*", "Authorization: ***\r\nAccept: */*"},
        {"authorization:Bearer t", "authorization: ***"},
        {R"({"Authorization":"Bearer t"})", R"({"Authorization":"***"})"},
        // Ordinary text stays as it is, whatever it contains.
        {"", ""},
        {"an example of everything", "an example of everything"},
        {R"({"data":[{"id":1,"attributes":{"title":"jwt","content":"password: none"}}]})",
         R"({"data":[{"id":1,"attributes":{"title":"jwt","content":"password: none"}}]})"},
        {R"({"content":"say \"jwt\":\"x\" and password=y"})", R"({"content":"say \"jwt\":\"x\" and password=y"})"},
        {R"({"jwt":42,"jwtx":"a","xjwt":"b"})", R"({"jwt":42,"jwtx":"a","xjwt":"b"})"},
        {"mypassword=x, the authorization code", "mypassword=x, the authorization code"},
        {"HTTP/1.1 400 Bad Request", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSecrets(c.text), c.want) << c.text;
}

// A hostile answer of nothing but token members, at a size the HTTP client
// still accepts, is masked whole in one pass.
TEST(SecretMask, AnAnswerFullOfTokenMembersIsMaskedWhole) {
    const std::string member = R"({"jwt":"eyJhbGciOi.J9-SECRET"},)";
    std::string answer = "[", want = "[";
    while (answer.size() < 8u * 1024 * 1024) {
        answer += member;
        want += R"({"jwt":"***"},)";
    }
    answer += "{}]";
    want += "{}]";
    EXPECT_TRUE(MaskSecrets(answer) == want);
}

}  // namespace
}  // namespace vesk
