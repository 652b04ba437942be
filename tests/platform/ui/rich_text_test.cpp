// Rich-text runs: which tags style the text, how a story's HTML is shown,
// what stays literal, and that hostile markup neither crashes nor nests or
// scans without bound.
#include "platform/ui/rich_text.h"

#include <gtest/gtest.h>

#include "platform/ui/text_measure.h"

namespace vesk {
namespace {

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
            std::snprintf(c, sizeof c, "#%02X%02X%02X", static_cast<int>(r.style.color.r * 255 + 0.5f),
                          static_cast<int>(r.style.color.g * 255 + 0.5f),
                          static_cast<int>(r.style.color.b * 255 + 0.5f));
            out += c;
        }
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
        {"<strong>S</strong><em>E</em><del>D</del><ins>I</ins>", "[b]S[i]E[s]D[u]I"},
        // Not tags at all: literal text.
        {"a < b > c", "[]a < b > c"},
        {"x<3 and 2>1", "[]x<3 and 2>1"},
        {"<b unclosed", "[]<b unclosed"},
        {"<>", "[]<>"},
        // A stray closing tag or a bad value takes no room and changes nothing.
        {"</b>x</color>y", "[]xy"},
        {"<color=#XYZ>x</color>", "[]x"},
        {"<size=abc>x</size>", "[]x"},
    };
    TextStyle base;
    for (auto& c : cases) EXPECT_EQ(Describe(ParseRichText(c.text, base, true)), c.runs) << c.text;
}

// What a label shows of a story's HTML, as the characters it draws.
TEST(RichText, StoryMarkupIsShownAsText) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"<p>One.</p><p>Two.</p>", "One.\nTwo."},
        {"<p>One.</p>\n<p>Two.</p>\n", "One.\nTwo."},  // the source's line breaks between blocks take no room
        {"<p>Start: Osteria<br>Salita Sale &amp; Pepe 2</p>", "Start: Osteria\nSalita Sale & Pepe 2"},
        {"Road 3<br>\nTiles", "Road 3\nTiles"},
        {"a<br><br>b", "a\n\nb"},
        {"<div>a</div><div></div><div>b</div>", "a\nb"},
        {"<h2>Title</h2>text", "Title\ntext"},
        {"<ul>\n  <li>One</li>\n  <li> Two </li>\n</ul>after", "\u2022 One\n\u2022 Two \nafter"},
        {"<p class=\"lead\" style='x'>Styled</p>", "Styled"},
        {"<span>in</span><a href=\"https://x.org\">line</a><font face=x>!</font>", "inline!"},
        {"<P>Upper</P>case<BR/>end", "Upper\ncase\nend"},
        {"<!-- a note -->seen<!DOCTYPE html>", "seen"},
        {"<style>p { color: red }</style><script>alert(1)</script>text", "text"},
        {"<p\nclass=x>broken tag</p>", "broken tag"},
        // Character references, and what only looks like one.
        {"&lt;b&gt; &quot;q&quot; &#39;s&#39; &apos;", "<b> \"q\" 's' '"},
        {"caf&eacute; &#233; &#xE9; &hellip; 365&nbsp;steps", "caf\u00e9 \u00e9 \u00e9 \u2026 365\u00a0steps"},
        {"Fish & Chips &bogus; &amp &#; &#xZZ;", "Fish & Chips &bogus; &amp &#; &#xZZ;"},
        {"&#0; &#xD800; &#x110000; &#99999999999;", "\ufffd \ufffd \ufffd \ufffd"},
        // The app's own texts keep their line breaks and blanks.
        {"There is no AR content nearby.\n Go back.", "There is no AR content nearby.\n Go back."},
        {" To save this location", " To save this location"},
        {"\nfirst", "\nfirst"},
    };
    for (auto& c : cases) EXPECT_EQ(DisplayedText(c.text, true), c.shown) << c.text;
}

TEST(RichText, HeadingsAreBoldAndBlocksDoNotCarryStyles) {
    TextStyle base;
    EXPECT_EQ(Describe(ParseRichText("<h1>Top</h1><p><b>bold</b> plain</p>", base, true)), "[b]Top\nbold[] plain");
}

TEST(RichText, MeasuredAsShown) {
    // The fontless measure counts the lines a label shows, not its markup.
    const FixedTextMeasurer fixed;
    auto measure = [&](const char* text, bool richText) { return fixed.Measure(text, 10, 0, richText, false); };
    const float line = measure("x", true).height;
    EXPECT_EQ(measure("<p>a</p><p>b</p><p>c</p>", true).height, 3 * line);
    EXPECT_EQ(measure("<p>a</p><p>b</p><p>c</p>", false).height, line);
    EXPECT_EQ(measure("&amp;&amp;", true).width, measure("&&", true).width);
}

TEST(RichText, OffKeepsTagsAsText) {
    auto runs = ParseRichText("<b>x</b>", TextStyle{}, false);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "<b>x</b>");
    EXPECT_FALSE(runs[0].style.bold);
}

TEST(RichText, HostileNestingStaysBounded) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "<color=#FF0000><size=200%>";
    text += "x";
    auto runs = ParseRichText(text, TextStyle{}, true);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "x");
    EXPECT_LE(runs[0].style.size, 1000.0f);
}

TEST(RichText, UnclosedMarkupStaysLinear) {
    // Each of these would rescan the rest of the text at every '<' or '&' if
    // the scans were unbounded; 400 KB of them must still parse in one pass.
    for (const char* unit : {"<!--", "<a href=", "&#12345678", "&abcdefghijklmnopqrstuvwxyzabcdefghij", "</"}) {
        std::string text;
        while (text.size() < 400 * 1024) text += unit;
        EXPECT_FALSE(DisplayedText(text, true).empty()) << unit;
    }
    EXPECT_EQ(DisplayedText("shown<script>hidden, never closed", true), "shown");
}

}  // namespace
}  // namespace vesk
