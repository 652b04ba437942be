// The text container fitter: the container's height follows its label's
// preferred height, and each applied height asks for a layout rebuild.
#include "story_view/text_container_fitter.h"

#include <gtest/gtest.h>

#include "support/test_app.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

// Fixed metrics: 40-unit font, 20 units a character, 48 a line; the
// container is 400 wide.
constexpr float kLine = 48;

// `n` four-letter words: four fit on a 400-unit line, two on a 200-unit one.
std::string Words(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += i ? " abcd" : "abcd";
    return out;
}

class TextContainerFitterTest : public ::testing::Test {
protected:
    test::TestApp app;
    RectTransform* list = nullptr;  // a fitted layout parent: shows whether a rebuild ran
    RectTransform* container = nullptr;
    Text* label = nullptr;
    TextContainerFitter* fitter = nullptr;

    void Build(bool withLabel, bool fitterEnabled = true) {
        app.engine().scenes().Register("Fitter", [=, this](Scene& scene) {
            SceneObject& canvas = ui::CreateCanvas(scene);
            SceneObject& listObject = ui::CreateRect(scene, canvas, "List", {0, 0}, {400, 10});
            auto& group = listObject.AddComponent<VerticalLayoutGroup>();
            group.childControlWidth = false;
            listObject.AddComponent<ContentSizeFitter>();
            SceneObject& box = ui::CreateRect(scene, listObject, "Container", {0, 0}, {400, 10});
            if (withLabel) {
                label = &ui::CreateLabel(scene, box, "Label", "one line", {0, 0}, {0, 0}, 40);
                label->gameObject().GetComponent<RectTransform>()->StretchToParent();
            }
            fitter = &box.AddComponent<TextContainerFitter>();
            fitter->setEnabled(fitterEnabled);
            list = listObject.GetComponent<RectTransform>();
            container = box.GetComponent<RectTransform>();
        });
        app.Load("Fitter");
        app.Frames(1);
    }
    float height() const { return container->size().y; }
};

TEST_F(TextContainerFitterTest, HeightFollowsTheTextFromFrameToFrame) {
    Build(true);
    EXPECT_FLOAT_EQ(height(), kLine);
    EXPECT_FLOAT_EQ(fitter->PreferredHeight(), kLine);
    EXPECT_FLOAT_EQ(list->size().y, kLine) << "the applied height asked for a rebuild of the layout above";

    label->setText(Words(20));         // 5 lines
    EXPECT_FLOAT_EQ(height(), kLine);  // nothing before the next frame
    app.Frames(1);
    EXPECT_FLOAT_EQ(height(), 5 * kLine);
    EXPECT_FLOAT_EQ(list->size().y, 5 * kLine);

    label->setText("short");
    app.Frames(1);
    EXPECT_FLOAT_EQ(height(), kLine);
    EXPECT_FLOAT_EQ(list->size().y, kLine);
}

TEST_F(TextContainerFitterTest, WidthChangeRelaysOutAndHeightFollows) {
    Build(true);
    label->setText(Words(20));
    app.Frames(1);
    ASSERT_FLOAT_EQ(height(), 5 * kLine);
    container->sizeDelta.x = 200;  // 10 lines
    app.Frames(1);
    EXPECT_FLOAT_EQ(height(), 10 * kLine);
    EXPECT_FLOAT_EQ(list->size().y, 10 * kLine);
}

TEST_F(TextContainerFitterTest, WithoutLabelKeepsItsHeightAndFindsALabelAddedLater) {
    Build(false);
    EXPECT_EQ(fitter->textComponent(), nullptr);
    EXPECT_FLOAT_EQ(height(), 10);
    app.Frames(3);
    EXPECT_FLOAT_EQ(height(), 10);

    Text& late = ui::CreateLabel(app.scene(), container->gameObject(), "Late", Words(8), {0, 0}, {0, 0}, 40);
    late.gameObject().GetComponent<RectTransform>()->StretchToParent();
    app.Frames(1);
    EXPECT_EQ(fitter->textComponent(), &late);
    EXPECT_FLOAT_EQ(height(), 2 * kLine);
}

TEST_F(TextContainerFitterTest, KeepsItsLabelUntilThatLabelIsDestroyed) {
    Build(true);
    Text& second = ui::CreateLabel(app.scene(), container->gameObject(), "Second", Words(8), {0, 0}, {0, 0}, 40);
    second.gameObject().GetComponent<RectTransform>()->StretchToParent();
    app.Frames(1);
    EXPECT_EQ(fitter->textComponent(), label) << "a label added beside the cached one is not taken";
    EXPECT_FLOAT_EQ(height(), kLine);

    // Once the cached label is gone (and its memory freed at the frame's end),
    // the next frame looks again instead of reading it.
    app.scene().Destroy(label->gameObject());
    app.Frames(2);
    EXPECT_EQ(fitter->textComponent(), &second);
    EXPECT_EQ(fitter->textRectTransform(), second.gameObject().GetComponent<RectTransform>());
    EXPECT_FLOAT_EQ(height(), 2 * kLine);
}

TEST_F(TextContainerFitterTest, DisabledAppliesNothingAndRequestsNoRebuild) {
    Build(true, /*fitterEnabled=*/false);
    label->setText(Words(20));
    app.Frames(2);
    EXPECT_FLOAT_EQ(height(), 10);
    EXPECT_FLOAT_EQ(list->size().y, 10);

    // Called directly while disabled: the height is applied, the layout above is not rebuilt.
    fitter->SetHeight();
    app.Frames(1);
    EXPECT_FLOAT_EQ(height(), 5 * kLine);
    EXPECT_FLOAT_EQ(list->size().y, 10);
}

}  // namespace
}  // namespace vesk
