// Rich-text runs: which tags style the text, which stay literal, and that
// hostile markup neither crashes nor nests without bound.
#include <gtest/gtest.h>

#include "platform/desktop/rich_text.h"
#include "platform/ui/text_measure.h"

namespace vesk {
namespace {

// Flattens parsed runs into one string, each run as its style flags in brackets followed by its
// text, so a single comparison checks where the runs split and how each is styled. The table test
// feeds markup through ParseRichText and this helper. The other tests read the runs directly, to
// compare their text with StripRichText, to switch parsing off and to nest tags deeply. Each test
// parses its own input and shares no state.
std::string Describe(const std::vector<StyledRun>& runs) {
    std::string out;
    for (auto& r : runs) {
        out += "[";
        if (r.style.bold) out += "b";
        if (r.style.italic) out += "i";
        if (r.style.underline) out += "u";
        if (r.style.strikethrough) out += "s";
        if (r.style.hasColor) {
            char c[16];
            // Adding 0.5 rounds to the nearest byte, since the cast alone would turn a channel
            // stored as 127.99 into 7F instead of 80. Alpha is not printed, so #11223344 reads as
            // #112233.
            std::snprintf(c, sizeof c, "#%02X%02X%02X", static_cast<int>(r.style.color.r * 255 + 0.5f),
                          static_cast<int>(r.style.color.g * 255 + 0.5f), static_cast<int>(r.style.color.b * 255 + 0.5f));
            out += c;
        }
        // Only a size other than 36 is shown, which is why unstyled text gives "[]"; half of 36
        // prints as "@18".
        if (r.style.size != 36) out += "@" + std::to_string(static_cast<int>(r.style.size));
        out += "]" + r.text;
    }
    return out;
}

TEST(RichText, RunsOfTheTagsTheAppUses) {
    struct Case {
        const char* text;
        const char* runs;
    } cases[] = {
        {"plain", "[]plain"},
        {"<b>Title</b>", "[b]Title"},
        {"a <u>link</u> b", "[]a [u]link[] b"},
        {"<color=#0000FF><u>www.x.org</u></color> more", "[u#0000FF]www.x.org[] more"},
        {"<b>bold <color=#FF8000>orange</color> bold</b>", "[b]bold [b#FF8000]orange[b] bold"},
        {"<color=#11223344>x</color>", "[#112233]x"},
        {"<color=red>r</color>", "[#FF0000]r"},
        {"<size=72>big</size>small", "[@72]big[]small"},
        {"<size=50%>half</size>", "[@18]half"},
        {"<i>it</i><s>struck</s>", "[i]it[s]struck"},
        // Not tags of the app: literal text.
        {"a < b > c", "[]a < b > c"},
        {"<p>para</p>", "[]<p>para</p>"},
        {"<b unclosed", "[]<b unclosed"},
        // A stray closing tag or a bad value takes no room and changes nothing.
        {"</b>x</color>y", "[]xy"},
        {"<color=#XYZ>x</color>", "[]x"},
        {"<size=abc>x</size>", "[]x"},
    };
    TextStyle base;
    for (auto& c : cases) EXPECT_EQ(Describe(ParseRichText(c.text, base, true)), c.runs) << c.text;
}

TEST(RichText, TagsTakeNoRoomAsInTheFontlessMeasure) {
    // The renderer and StripRichText must agree on what is a tag.
    for (const char* text : {"<b>a</b>", "x<color=#00FF00>y</color>z", "<size=20>s</size>", "<p>kept</p>",
                             "a<b", "<u><i>deep</i></u>"}) {
        std::string joined;
        for (auto& r : ParseRichText(text, TextStyle{}, true)) joined += r.text;
        EXPECT_EQ(joined, StripRichText(text)) << text;
    }
}

TEST(RichText, OffKeepsTagsAsText) {
    auto runs = ParseRichText("<b>x</b>", TextStyle{}, false);
    // Stops the test here on a wrong count, because the next lines index runs[0].
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "<b>x</b>");
    EXPECT_FALSE(runs[0].style.bold);
}

TEST(RichText, HostileNestingStaysBounded) {
    std::string text;
    // No tag is ever closed. If each 200% doubled the enclosing size, 36 would reach 1152 at the
    // fifth level, past the limit checked below.
    for (int i = 0; i < 20000; ++i) text += "<color=#FF0000><size=200%>";
    text += "x";
    auto runs = ParseRichText(text, TextStyle{}, true);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "x");
    EXPECT_LE(runs[0].style.size, 1000.0f);
}

}  // namespace
}  // namespace vesk
