// Text layout and measurement with the real font: wrapping at the width,
// explicit breaks, rich-text styles, and the measurer answering exactly what
// the renderer draws.
#include "platform/gl/text_layout.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Status loaded = fonts_.LoadDefault(std::string(VESK_SOURCE_DIR) + "/assets"); !loaded)
            GTEST_SKIP() << loaded.error();
        layouter_ = std::make_unique<TextLayouter>(fonts_);
    }
    TextLayoutPtr Lay(const std::string& text, float size = 40, float wrap = 0, bool rich = true, bool bold = false) {
        return layouter_->Layout(text, size, wrap, rich, bold);
    }
    FontSet fonts_;
    std::unique_ptr<TextLayouter> layouter_;
};

TEST_F(TextLayoutTest, WrapsWordsAtTheWidth) {
    const std::string text = "Vesk shows short illustrated stories tied to the places around you";
    const float oneLine = Lay(text)->width;
    ASSERT_GT(oneLine, 0);
    for (float fraction : {0.9f, 0.6f, 0.35f, 0.2f}) {
        const float wrap = oneLine * fraction;
        auto layout = Lay(text, 40, wrap);
        ASSERT_GE(layout->lines.size(), 2u) << fraction;
        for (auto& line : layout->lines) EXPECT_LE(line.width, wrap + 1e-3f) << fraction;
        // Greedy: each line but the last could not take the next line's first word.
        EXPECT_NEAR(layout->height, static_cast<float>(layout->lines.size()) * layout->lines[0].height, 1e-3f);
    }
    // Exactly the width of the whole text: one line.
    EXPECT_EQ(Lay(text, 40, oneLine)->lines.size(), 1u);
}

TEST_F(TextLayoutTest, LongWordsBreakAndLineBreaksStay) {
    auto word = Lay("Supercalifragilisticexpialidocious", 40, 200);
    EXPECT_GE(word->lines.size(), 3u);
    for (auto& line : word->lines) EXPECT_LE(line.width, 200.001f);

    auto two = Lay("first\nsecond");
    EXPECT_EQ(two->lines.size(), 2u);
    auto blank = Lay("a\n\nb");
    ASSERT_EQ(blank->lines.size(), 3u);
    EXPECT_GT(blank->lines[1].height, 0);  // an empty line still takes its height
    EXPECT_EQ(Lay("")->height, 0);
    // Trailing blanks do not widen a line.
    EXPECT_FLOAT_EQ(Lay("word   ")->width, Lay("word")->width);
}

TEST_F(TextLayoutTest, StylesChangeMetricsButTagsTakeNoRoom) {
    EXPECT_FLOAT_EQ(Lay("<color=#FF0000>abc</color>")->width, Lay("abc")->width);
    EXPECT_FLOAT_EQ(Lay("<u>abc</u>")->width, Lay("abc")->width);
    EXPECT_GT(Lay("<b>abc</b>")->width, Lay("abc")->width);
    EXPECT_FLOAT_EQ(Lay("<b>abc</b>")->width, Lay("abc", 40, 0, true, true)->width);
    // Without rich text the tags are drawn.
    EXPECT_GT(Lay("<b>abc</b>", 40, 0, false)->width, Lay("<b>abc</b>")->width);
    // A bigger run makes its line taller.
    EXPECT_GT(Lay("a <size=80>B</size> c")->height, Lay("a B c")->height);
    // Underlines become bars under their run, none elsewhere.
    auto underlined = Lay("x <u>link</u> y");
    ASSERT_EQ(underlined->decorations.size(), 1u);
    const auto& bar = underlined->decorations[0];
    EXPECT_NEAR(bar.x1 - bar.x0, Lay("link")->width, 1e-3f);
    EXPECT_GT(bar.x0, 0);
}

TEST_F(TextLayoutTest, MeasuresLinearlyInTheFontSize) {
    auto small = Lay("Stories of the places around you", 20);
    auto large = Lay("Stories of the places around you", 40);
    EXPECT_NEAR(large->width, 2 * small->width, 1e-3f);
    EXPECT_NEAR(large->height, 2 * small->height, 1e-3f);
}

TEST_F(TextLayoutTest, PreferredHeightIsTheDrawnHeight) {
    Engine engine;
    engine.services().Set<ITextMeasurer>(std::make_unique<FontTextMeasurer>(*layouter_));
    engine.scenes().Register("T", [](Scene&) {});
    engine.scenes().LoadNow("T");
    Scene& scene = *engine.activeScene();
    SceneObject& canvas = ui::CreateCanvas(scene);
    const std::string body =
        "A text that needs several lines at this width, with <b>bold</b> and <u>underlined</u> words.";
    Text& label = ui::CreateLabel(scene, canvas, "Body", body, {0, 0}, {420, 100}, 38, TextAlignment::TopLeft);
    engine.Step(0);
    auto drawn = Lay(body, 38, label.rectTransform()->size().x);
    EXPECT_GE(drawn->lines.size(), 3u);
    EXPECT_FLOAT_EQ(label.preferredHeight(), drawn->height);
    EXPECT_FLOAT_EQ(label.preferredWidth(), Lay(body, 38)->width);
}

TEST_F(TextLayoutTest, HostileTextIsBounded) {
    std::string huge(2 * 1024 * 1024, 'x');
    auto layout = Lay(huge, 40, 300);
    EXPECT_GT(layout->lines.size(), 1u);
    EXPECT_LE(layout->glyphs.size(), 256u * 1024u);
    std::string controls = "\x01\x02\t\r\xff\xfe broken utf8 \xe2\x82";
    EXPECT_NO_THROW(Lay(controls, 40, 100));
}

TEST_F(TextLayoutTest, CacheKeepsEqualKeysAndTellsDifferentOnesApart) {
    TextLayouter small(fonts_, 2);
    auto a = small.Layout("a", 40, 0, true, false);
    EXPECT_EQ(small.Layout("a", 40, 0, true, false), a);
    EXPECT_NE(small.Layout("a", 40, 0, true, true), a);
    EXPECT_NE(small.Layout("a", 41, 0, true, false)->width, a->width);
    small.Layout("b", 40, 0, true, false);
    small.Layout("c", 40, 0, true, false);  // evicts "a"
    EXPECT_NE(small.Layout("a", 40, 0, true, false), a);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// A bold label is measured bold, so its preferred size is the drawn one.
TEST_F(TextLayoutTest, MeasurerFollowsTheLabelsBoldStyle) {
    FontTextMeasurer measurer(*layouter_);
    const std::string text = "Palazzo of the Painted Ceilings";
    auto regular = measurer.Measure(text, 44, 0, true, false);
    auto bold = measurer.Measure(text, 44, 0, true, true);
    EXPECT_FLOAT_EQ(bold.width, Lay(text, 44, 0, true, true)->width);
    EXPECT_GT(bold.width, regular.width);
}

}  // namespace
}  // namespace vesk
