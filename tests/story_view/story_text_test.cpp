// The story text path every story view shows a story through: which runs,
// styles and links a story's HTML becomes, that a label given its markup
// shows exactly those runs, and that a tap on a link (and only there) opens it.
#include "story_view/story_text.h"

#include <gtest/gtest.h>

#include "platform/engine/input.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "support/detail_panel_fixture.h"

namespace vesk {
namespace {

// "[flags]text" per run; a link adds "->target".
std::string Describe(const std::vector<StyledRun>& runs) {
    std::string out;
    for (const StyledRun& r : runs) {
        out += "[";
        if (r.style.bold) out += "b";
        if (r.style.italic) out += "i";
        if (r.style.underline) out += "u";
        if (!r.style.link.empty()) out += "->" + r.style.link;
        out += "]" + r.text;
    }
    return out;
}

TEST(StoryText, HtmlBecomesRunsStylesAndLinks) {
    struct Case {
        const char* html;
        const char* runs;
    } cases[] = {
        // Paragraphs apart by an empty line; the source's own line breaks between blocks take no room.
        {"<p>One.</p>\n<p>Two.</p>", "[]One.\n\nTwo."},
        {"<p>Road 3<br>\nTiles</p>", "[]Road 3\nTiles"},
        {"<div>a</div><div>b</div>", "[]a\nb"},
        // Bold headings, a gap around them.
        {"<h3>Market days</h3>\n<p>Every <strong>Saturday</strong>.</p>", "[b]Market days[]\n\nEvery [b]Saturday[]."},
        // Bullets and numbers; items one line apart, the list apart from the text around it.
        {"<p>Buy:</p><ul>\n<li>Cheese</li>\n<li>Olives</li>\n</ul><p>Then</p>",
         "[]Buy:\n\n\u2022 Cheese\n\u2022 Olives\n\nThen"},
        {"<ol><li>Walk</li><li>Turn</li></ol>", "[]1. Walk\n2. Turn"},
        {"<ol><li>a<ul><li>b</li></ul></li><li>c</li></ol>", "[]1. a\n\u2022 b\n2. c"},
        // Script and style content is never shown.
        {"<p>Seen</p><script>alert('x')</script><style>p{color:red}</style>", "[]Seen"},
        // Links from <a href>, with &amp; decoded in the address.
        {"See <a href=\"https://x.org/?a=1&amp;b=2\">the page</a>.", "[]See [u->https://x.org/?a=1&b=2]the page[]."},
        {"<a href='www.x.org'>x</a>", "[u->http://www.x.org]x"},
        // An href that is no web address is no link; an anchor without one neither.
        {"<a href=\"javascript:alert(1)\">run</a> <a name=top>top</a>", "[]run top"},
        // Bare addresses, without the punctuation after them, and not inside a word.
        {"Visit www.x.org/market, or https://y.org.",
         "[]Visit [u->http://www.x.org/market]www.x.org/market[], or "
         "[u->https://y.org]https://y.org[]."},
        {"mywww.x.org and xhttp://y.org", "[]mywww.x.org and xhttp://y.org"},
        // An address that is already a link's text stays one link.
        {"<a href=\"https://x.org\">https://x.org</a>", "[u->https://x.org]https://x.org"},
        // Markup-looking text and references stay text.
        {"<p>Fish & Bread: 2 < 3</p>", "[]Fish & Bread: 2 < 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(StoryTextRuns(c.html)), c.runs) << c.html;
        // The label given the markup shows exactly these runs.
        EXPECT_EQ(Describe(ParseRichText(StoryTextMarkup(c.html), TextStyle{}, true)), c.runs) << c.html;
    }
}

TEST(StoryText, HostileAddressesStayInsideTheirLink) {
    // A quote or an angle bracket in an address cannot end the markup's link tag.
    const std::string html = "<a href='https://x.org/\"q'>x</a> https://y.org/a>\"b";
    const auto runs = ParseRichText(StoryTextMarkup(html), TextStyle{}, true);
    EXPECT_EQ(Describe(runs), Describe(StoryTextRuns(html)));
    ASSERT_EQ(runs.size(), 3u) << Describe(runs);
    EXPECT_EQ(runs[0].style.link, "https://x.org/%22q");
    EXPECT_EQ(runs[2].style.link, "https://y.org/a%3E%22b");
    EXPECT_EQ(runs[2].text, "https://y.org/a>\"b");

    // A run of addresses too long for a link is text, and read once, not once per start in it.
    std::string longRun;
    for (int i = 0; i < 200000; ++i) longRun += "www.";
    const auto longRuns = StoryTextRuns(longRun);
    ASSERT_EQ(longRuns.size(), 1u);
    EXPECT_TRUE(longRuns[0].style.link.empty());
}

class StoryTextTapTest : public test::DetailPanelTest {
protected:
    // A tap at character `index` of the shown text's first line.
    void TapAt(int index) {
        Text& label = *panel->InfoTabStoryText;
        const Rect rect = label.rectTransform()->ScreenRect();
        const float scale = label.rectTransform()->scaleFactor();
        const float charWidth = 0.5f * label.fontSize;  // the headless runner's fixed metrics
        const Vec2 point{rect.x + (static_cast<float>(index) + 0.5f) * charWidth * scale,
                         rect.yMax() - 0.6f * label.fontSize * scale};
        app.engine().input().SetFinger(0, point);
        app.Frames(1);
        app.engine().input().ReleaseFinger(0);
        app.Frames(1);
    }
};

TEST_F(StoryTextTapTest, ATapOnALinkOpensItAndATapBesideItNothing) {
    Open(DetailPanelVariant::Map);
    panel->ShowPanel();
    panel->ShowStoryText("See <a href=\"https://harbour.example/pier\">the pier</a> or www.x.org");
    app.Frames(2);
    TapAt(1);  // "e" of "See"
    EXPECT_TRUE(Opened().empty());
    TapAt(6);  // in "the pier"
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://harbour.example/pier"});
    TapAt(18);  // in "www.x.org"
    EXPECT_EQ(Opened(), (std::vector<std::string>{"https://harbour.example/pier", "http://www.x.org"}));
}

}  // namespace
}  // namespace vesk
