// Story titles in every script: each character is drawn from an installed
// font that has it (no empty boxes), emoji as colour pictures, Arabic and
// Hebrew right to left with their letters joined, and the measurer answering
// the width that is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "platform/gl/glyph_atlas.h"
#include "platform/gl/text_layout.h"
#include "platform/ui/ui_graphics.h"

namespace vesk {
namespace {

class TextScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Status loaded = fonts_.LoadDefault(std::string(VESK_SOURCE_DIR) + "/assets"); !loaded)
            GTEST_SKIP() << loaded.error();
        layouter_ = std::make_unique<TextLayouter>(fonts_);
    }
    TextLayoutPtr Lay(const std::string& text, float size = 40, float wrap = 0) {
        return layouter_->Layout(text, size, wrap, true, false);
    }
    FontSet fonts_;
    std::unique_ptr<TextLayouter> layouter_;
};

struct ScriptCase {
    const char* name;
    const char* text;
    bool colour;  // has emoji
};

TEST_F(TextScriptsTest, TitlesInEveryScriptRasteriseWithoutEmptyBoxes) {
    const ScriptCase cases[] = {
        {"Greek", "Ο φάρος του λιμανιού", false},
        {"Chinese", "港口的灯塔与旧城墙", false},
        {"Arabic", "منارة الميناء القديمة", false},
        {"Hebrew", "המגדלור של הנמל", false},
        {"Emoji", "Harbour 🌊⛵ 🏖️ 👩‍🎨 🇮🇹", true},
        {"Mixed", "<b>Lighthouse</b> — منارة 1890 — 灯塔 ✨", true},
    };
    GlyphAtlas gray(fonts_, 1024), colour(fonts_, 1024, 4);
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = Lay(c.text);
        ASSERT_FALSE(layout->glyphs.empty());
        bool sawColour = false;
        for (const LaidGlyph& g : layout->glyphs) {
            EXPECT_NE(g.glyph, 0u) << "an empty box in face " << fonts_.faceAt(g.face).path();
            const bool isColour = fonts_.faceAt(g.face).color();
            GlyphAtlas& atlas = isColour ? colour : gray;
            const AtlasGlyph& a = atlas.Get(g.face, g.glyph, static_cast<int>(g.size * 64), 0);
            EXPECT_GT(a.width * a.height, 0) << "glyph " << g.glyph << " of " << fonts_.faceAt(g.face).path();
            if (!isColour || a.width == 0) continue;
            // A colour picture, not white coverage.
            for (int y = a.y; y < a.y + a.height && !sawColour; ++y)
                for (int x = a.x; x < a.x + a.width && !sawColour; ++x) {
                    const auto* p =
                        &colour.pixels()[(static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)) * 4];
                    sawColour = p[3] > 128 && (p[0] != p[1] || p[1] != p[2]);
                }
        }
        EXPECT_EQ(sawColour, c.colour);
        // A colour glyph advances by about its picture's width (a bitmap font
        // measured in the wrong units leaves wide gaps).
        for (std::size_t i = 0; i + 1 < layout->glyphs.size(); ++i) {
            const LaidGlyph& g = layout->glyphs[i];
            const LaidGlyph& next = layout->glyphs[i + 1];
            if (!fonts_.faceAt(g.face).color() || next.x <= g.x) continue;
            const AtlasGlyph& a = colour.Get(g.face, g.glyph, static_cast<int>(g.size * 64), 0);
            EXPECT_LT(next.x - g.x, static_cast<float>(a.width) * 1.6f) << "glyph " << g.glyph;
        }
        // The measurer answers the laid-out width, which holds every glyph.
        FontTextMeasurer measurer(*layouter_);
        EXPECT_FLOAT_EQ(measurer.Measure(c.text, 40, 0, true, false).width, layout->width);
        EXPECT_LE(layout->glyphs.back().x, layout->width);
    }
}

TEST_F(TextScriptsTest, RightToLeftTextIsDrawnRightToLeftWithJoinedLetters) {
    // Hebrew: the first letter read is the rightmost drawn.
    const std::uint32_t alef = Lay("א")->glyphs.at(0).glyph, bet = Lay("ב")->glyphs.at(0).glyph;
    auto pair = Lay("אב");
    ASSERT_EQ(pair->glyphs.size(), 2u);
    EXPECT_EQ(pair->glyphs[0].glyph, bet);
    EXPECT_EQ(pair->glyphs[1].glyph, alef);
    EXPECT_LT(pair->glyphs[0].x, pair->glyphs[1].x);

    // In a left-to-right line the Hebrew word keeps its own order after the Latin one.
    auto mixed = Lay("Vesk אב");
    ASSERT_EQ(mixed->glyphs.size(), 6u);
    EXPECT_EQ(mixed->glyphs[4].glyph, bet);
    EXPECT_EQ(mixed->glyphs[5].glyph, alef);
    EXPECT_EQ(mixed->glyphs[0].glyph, Lay("V")->glyphs.at(0).glyph);

    // Arabic letters take their joined forms, not the isolated one.
    const std::uint32_t isolated = Lay("ب")->glyphs.at(0).glyph;
    auto word = Lay("ببب");
    ASSERT_EQ(word->glyphs.size(), 3u);
    std::set<std::uint32_t> forms;
    for (auto& g : word->glyphs) forms.insert(g.glyph);
    EXPECT_EQ(forms.count(isolated), 0u);
    EXPECT_GE(forms.size(), 2u);  // initial, medial and final forms
}

TEST_F(TextScriptsTest, ARightToLeftParagraphStartsAtTheRightEdgeOfAStartAlignedLabel) {
    // Each paragraph's direction from its first strong letter: an Arabic
    // title sits at the right of a left (start) aligned label, a Latin one
    // at the left, and a centred or right-aligned label keeps its alignment.
    auto lines = Lay("منارة الميناء\nHarbour \u0645\u0646\u0627\u0631\u0629\n\u05D0\u05D1 Vesk");
    ASSERT_EQ(lines->lines.size(), 3u);
    EXPECT_TRUE(lines->lines[0].rtl);
    EXPECT_FALSE(lines->lines[1].rtl);
    EXPECT_TRUE(lines->lines[2].rtl);
    const float w = lines->lines[0].width;
    EXPECT_FLOAT_EQ(AlignedLineLeft(TextAlignment::TopLeft, 1000, w, true), 1000 - w);
    EXPECT_FLOAT_EQ(AlignedLineLeft(TextAlignment::TopLeft, 1000, w, false), 0);
    EXPECT_FLOAT_EQ(AlignedLineLeft(TextAlignment::Top, 1000, w, true), (1000 - w) / 2);
    EXPECT_FLOAT_EQ(AlignedLineLeft(TextAlignment::Right, 1000, w, false), 1000 - w);
}

TEST_F(TextScriptsTest, TextWithoutSpacesWrapsAtTheWidth) {
    const std::string text = "港口的灯塔与旧城墙港口的灯塔与旧城墙";
    const float oneLine = Lay(text)->width;
    auto wrapped = Lay(text, 40, oneLine * 0.4f);
    ASSERT_GE(wrapped->lines.size(), 3u);
    for (auto& line : wrapped->lines) EXPECT_LE(line.width, oneLine * 0.4f + 1e-3f);
}

// The browser's way: fallback fonts from a source whose files arrive later.
// A character waiting for its font shows the family's box, is not
// remembered as having no font, and the cached layout is made again once
// the font is there.
class LaterFonts : public FallbackFontSource {
public:
    Font Find(char32_t codepoint, bool, bool, bool) override {
        ++asked;
        if (codepoint < 0x4E00 || codepoint > 0x9FFF) return {};
        if (!arrived) return {Font::State::Pending, {}, 0};
        return {Font::State::Ready, kCjk, 0};
    }
    unsigned generation() const override { return arrived ? 1 : 0; }
    static constexpr const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    bool arrived = false;
    int asked = 0;
};

TEST_F(TextScriptsTest, AFallbackFontThatArrivesLaterIsUsedOnceItIsThere) {
    if (!std::filesystem::exists(LaterFonts::kCjk)) GTEST_SKIP() << "no " << LaterFonts::kCjk;
    LaterFonts later;
    fonts_.SetFallbackSource(&later);
    auto waiting = Lay("灯塔");
    ASSERT_EQ(waiting->glyphs.size(), 2u);
    EXPECT_EQ(fonts_.faceAt(waiting->glyphs[0].face).path(), fonts_.face(FontStyle::Regular).path());
    EXPECT_EQ(waiting->glyphs[0].glyph, 0u);  // the family's box
    EXPECT_EQ(Lay("灯塔"), waiting);          // laid out once while nothing changed

    later.arrived = true;
    auto drawn = Lay("灯塔");
    ASSERT_EQ(drawn->glyphs.size(), 2u);
    for (const LaidGlyph& g : drawn->glyphs) {
        EXPECT_EQ(fonts_.faceAt(g.face).path(), LaterFonts::kCjk);
        EXPECT_NE(g.glyph, 0u);
    }
    // A character no font of the source has is asked for once, then remembered.
    const int before = later.asked;
    Lay("\u0F00");
    Lay("x\u0F00");
    EXPECT_EQ(later.asked, before + 1);
    fonts_.SetFallbackSource(nullptr);
}

}  // namespace
}  // namespace vesk
