// The ARLab scene's story picker: closed until asked for, rows as tall as
// their titles need and apart, scrolling when the stories are many.
#include <gtest/gtest.h>

#include <algorithm>

#include "ar_stories/kg_scene_fixture.h"
#include "indoor/ar_lab_controller.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk::test {
namespace {

TEST(ARLabPicker, OpensOnDemandWithRowsThatFitTheirTitles) {
    TestApp app;
    app.RegisterAppScenes();
    app.Load("ARLab");
    auto* lab = app.Object("IndoorController").GetComponent<ARLabController>();
    std::vector<StorySpec> stories;
    for (int i = 1; i <= 12; ++i)
        stories.push_back(
            {.id = i,
             .title = i % 2 ? "Story " + std::to_string(i)
                            : "The Palazzo of the Painted Ceilings and Its Twelve Rooms " + std::to_string(i)});
    lab->ProcessJson(StoryList(stories));
    app.Frames(1);
    EXPECT_FALSE(app.Maybe("StoryPicker")) << "closed until asked for";

    app.Press("StoryPickerButton");
    app.Frames(1);
    SceneObject& picker = app.Object("StoryPicker");
    const Rect frame = picker.GetComponent<RectTransform>()->WorldRect();
    EXPECT_LE(frame.height, lab->pickerMaxHeight + 0.01f);
    std::vector<Rect> rows;
    for (auto& row : app.Object("NodesToggleGroup").children()) {
        if (row->destroyed()) continue;
        const Rect r = row->GetComponent<RectTransform>()->WorldRect();
        Text* label = row->FindChild("Label")->GetComponent<Text>();
        EXPECT_LE(label->preferredHeight(), r.height) << label->text();
        EXPECT_GE(r.height * 960 / 1920, 48) << "a finger's height on the phone screen";
        rows.push_back(r);
    }
    ASSERT_EQ(rows.size(), 12u);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_LE(rows[i + 1].yMax(), rows[i].y) << i;
    // Twelve rows do not fit: the list scrolls inside the picker.
    auto* scroll = picker.GetComponent<ScrollRect>();
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
    scroll->ScrollBy({0, 10000});
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
    // At the bottom the last row shows whole inside the picker.
    const Rect last = app.Object("NodesToggleGroup").children().back()->GetComponent<RectTransform>()->WorldRect();
    EXPECT_GE(last.y, frame.y);
    EXPECT_LE(last.yMax(), frame.yMax());

    // Choosing a story offers to save it; the picker closes on the same button.
    app.Object("NodesToggleGroup").children().front()->GetComponent<Toggle>()->setIsOn(true);
    app.Frames(1);
    EXPECT_TRUE(app.Maybe("SaveKGButton"));
    EXPECT_EQ(lab->selectedNode->label, "Story 1");
    app.Press("StoryPickerButton");
    app.Frames(1);
    EXPECT_FALSE(app.Maybe("StoryPicker"));
}

}  // namespace
}  // namespace vesk::test
