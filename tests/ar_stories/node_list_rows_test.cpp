// The node list of the two AR scenes: rows a finger can hit on the phone's
// screen, apart from each other, each title inside its row.
#include <gtest/gtest.h>

#include "ar_stories/kg_scene_controller.h"
#include "ar_stories/kg_scene_fixture.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk::test {
namespace {

TEST(NodeList, RowsAreAFingerHighAndApartInBothARScenes) {
    for (const char* sceneName : {"Indoor", "Outdoor"}) {
        SCOPED_TRACE(sceneName);
        TestApp app;
        app.RegisterAppScenes();
        app.Load(sceneName);
        app.Frames(1);
        KGSceneController* kg = nullptr;
        for (const char* name : {"IndoorController", "OutdoorController"})
            if (SceneObject* o = app.scene().FindIncludingInactive(name)) kg = o->GetComponent<KGSceneController>();
        ASSERT_NE(kg, nullptr);
        kg->ProcessJson(StoryList({{.id = 1, .title = "Harbour Lighthouse"},
                                   {.id = 2, .title = "Cathedral Steps"},
                                   {.id = 3, .title = "The Old Market Square"}}));
        kg->NodesToggleGroup->SetActive(true);
        app.Frames(1);
        std::vector<Rect> rows;
        for (auto& row : kg->NodesToggleGroup->children()) {
            if (row->destroyed()) continue;
            const Rect r = row->GetComponent<RectTransform>()->WorldRect();
            Text* label = row->FindChild("Label")->GetComponent<Text>();
            EXPECT_LE(label->preferredHeight(), r.height) << label->text();
            // The canvas is 1920 units high; a phone of 960 pixels shows it at half.
            EXPECT_GE(r.height * 960 / 1920, 48) << "a finger's height on the phone screen";
            rows.push_back(r);
        }
        ASSERT_EQ(rows.size(), 3u);
        const Rect list = kg->NodesToggleGroup->GetComponent<RectTransform>()->WorldRect();
        EXPECT_LE(rows.front().yMax(), list.yMax());
        EXPECT_GE(rows.back().y, list.y) << "the list holds its last row";
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_LT(rows[i + 1].yMax(), rows[i].y) << i;
    }
}

}  // namespace
}  // namespace vesk::test
