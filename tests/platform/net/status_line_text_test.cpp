// The status line as shown and logged: short, printable, valid UTF-8,
// whatever the server put in its reason phrase.
#include <gtest/gtest.h>

#include <string>

#include "platform/net/http_types.h"

namespace vesk {
namespace {

TEST(StatusLineTextTest, KeepsOrdinaryLinesAndCleansHostileOnes) {
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        const char* what;
        std::string line;
        std::string text;
    };
    const Case cases[] = {
        {"an ordinary line", "HTTP/1.1 404 Not Found", "HTTP/1.1 404 Not Found"},
        {"letters beyond ASCII", "HTTP/1.1 500 Erreur intérieure ✓", "HTTP/1.1 500 Erreur intérieure ✓"},
        {"a terminal escape", "HTTP/1.1 500 \x1b[2J\x1b]0;owned\x07", "HTTP/1.1 500 ?[2J?]0;owned?"},
        {"a C1 control and DEL",
         "HTTP/1.1 500 \xC2\x9B"
         "31m\x7F",
         "HTTP/1.1 500 ?31m?"},
        {"bytes that are not UTF-8", "HTTP/1.1 500 \xFF\xC3(\xED\xA0\x80\xF0\x82\x82\xAC",
         "HTTP/1.1 500 ?"
         "?(???????"},
        {"a character cut at the end", "HTTP/1.1 500 \xE2\x9C", "HTTP/1.1 500 ??"},
        {"exactly the limit", std::string(kMaxStatusLineText, 'x'), std::string(kMaxStatusLineText, 'x')},
        {"one past the limit", std::string(kMaxStatusLineText + 1, 'x'),
         std::string(kMaxStatusLineText - 3, 'x') + ellipsis},
        {"100 KB", "HTTP/1.1 500 " + std::string(100 * 1024, 'y'),
         "HTTP/1.1 500 " + std::string(kMaxStatusLineText - 16, 'y') + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = StatusLineText(c.line);
        EXPECT_EQ(text, c.text);
        EXPECT_LE(text.size(), kMaxStatusLineText);
        EXPECT_EQ(StatusLineText(text), text);  // what it gives is left as it is
    }
    // A cut never splits a character: 98 two-byte ones fit with the ellipsis.
    std::string accents;
    for (int i = 0; i < 150; ++i) accents += "é";
    EXPECT_EQ(StatusLineText(accents), accents.substr(0, 2 * 98) + ellipsis);
}

}  // namespace
}  // namespace vesk
