// The node list of the two AR scenes: rows a finger can hit on the phone's
// screen, apart from each other, each title inside its row; a long list
// scrolls between the list toggles and the action buttons.
#include <gtest/gtest.h>

#include "ar_stories/kg_scene_controller.h"
#include "ar_stories/kg_scene_fixture.h"
#include "platform/sim/script_runner.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_controls.h"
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

KGSceneController* ControllerOf(TestApp& app) {
    for (const char* name : {"IndoorController", "OutdoorController"})
        if (SceneObject* o = app.scene().FindIncludingInactive(name)) return o->GetComponent<KGSceneController>();
    return nullptr;
}

std::vector<SceneObject*> Rows(KGSceneController& kg) {
    std::vector<SceneObject*> rows;
    for (auto& row : kg.NodesToggleGroup->children())
        if (!row->destroyed()) rows.push_back(row.get());
    return rows;
}

void Tap(TestApp& app, Vec2 at) {
    app.engine().input().SetFinger(0, at);
    app.Frames(1);
    app.engine().input().ReleaseFinger(0);
    app.Frames(1);
}

// A finger drawn upwards over the list, a frame a step: the list moves on.
void DragUp(TestApp& app, Vec2 from, float pixels) {
    Input& input = app.engine().input();
    for (int step = 0; step <= 10; ++step) {
        input.SetFinger(0, from + Vec2(0, pixels * static_cast<float>(step) / 10));
        app.Frames(1);
    }
    input.ReleaseFinger(0);
    app.Frames(1);
}

// Every visible part of a row stays clear of the panel above and of every
// button of the action slot, whether or not it shows now.
void ExpectRowsClearOfPanelAndActions(TestApp& app, KGSceneController& kg) {
    std::vector<SceneObject*> others;
    for (const char* name : {"KGSettingPanel", "HostButton", "OkButton", "KGSettingButton", "SaveKGButton"})
        if (SceneObject* o = app.scene().FindIncludingInactive(name)) others.push_back(o);
    int visible = 0;
    for (SceneObject* row : Rows(kg)) {
        const Rect shown = EventSystem::VisibleScreenRect(*row->GetComponent<RectTransform>());
        if (shown.empty()) continue;
        ++visible;
        for (SceneObject* o : others) {
            const Rect r = o->GetComponent<RectTransform>()->ScreenRect();
            EXPECT_TRUE(shown.Intersect(r).empty()) << o->name() << " under a row at y " << shown.y;
        }
    }
    EXPECT_GE(visible, 8) << "the space between them holds rows";
}

TEST(NodeList, ThirtyStoriesScrollToTheLastRowWhichATapChoosesInBothARScenes) {
    for (const char* sceneName : {"Indoor", "Outdoor"}) {
        SCOPED_TRACE(sceneName);
        TestApp app;
        app.RegisterAppScenes();
        app.Load(sceneName);
        app.Frames(1);
        KGSceneController* kg = ControllerOf(app);
        ASSERT_NE(kg, nullptr);
        std::vector<StorySpec> stories;
        for (int i = 1; i <= 30; ++i) stories.push_back({.id = i, .title = "Story " + std::to_string(i)});
        kg->ProcessJson(StoryList(stories));
        kg->NodesToggleGroup->SetActive(true);
        app.Frames(1);
        std::vector<SceneObject*> rows = Rows(*kg);
        ASSERT_EQ(rows.size(), 30u);
        ASSERT_TRUE(PressPoint(app.engine(), *rows.front()).ok());
        Result<Vec2> last = PressPoint(app.engine(), *rows.back());
        EXPECT_FALSE(last.ok());
        // The thirteenth row lies on the screen, where the action buttons are: the view clips it away.
        Result<Vec2> below = PressPoint(app.engine(), *rows[12]);
        ASSERT_FALSE(below.ok());
        EXPECT_NE(below.error().find("clipped away by 'NodesScrollView'"), std::string::npos) << below.error();
        ExpectRowsClearOfPanelAndActions(app, *kg);

        // Drags over the rows scroll the list; they choose nothing.
        const Vec2 start = *PressPoint(app.engine(), *rows[4]);
        for (int drag = 0; drag < 10 && !PressPoint(app.engine(), *rows.back()).ok(); ++drag) DragUp(app, start, 300);
        last = PressPoint(app.engine(), *rows.back());
        ASSERT_TRUE(last.ok()) << last.error();
        for (SceneObject* row : rows) EXPECT_FALSE(row->GetComponent<Toggle>()->isOn());
        ExpectRowsClearOfPanelAndActions(app, *kg);
        const Rect lastRow = rows.back()->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_EQ(EventSystem::VisibleScreenRect(*rows.back()->GetComponent<RectTransform>()).height, lastRow.height)
            << "at the end the last row shows whole";

        Tap(app, *last);
        EXPECT_TRUE(rows.back()->GetComponent<Toggle>()->isOn());
        ASSERT_TRUE(kg->selectedNode);
        EXPECT_EQ(kg->selectedNode->label, "Story 30");
        EXPECT_TRUE(PressPoint(app.engine(), "SaveKGButton").ok()) << "no row covers the save button";

        // A shorter table after scrolling shows from its first row.
        kg->ProcessJson(StoryList({{.id = 1, .title = "Harbour Lighthouse"}, {.id = 2, .title = "Cathedral Steps"}}));
        app.Frames(1);
        Result<Vec2> first = PressPoint(app.engine(), *Rows(*kg).front());
        EXPECT_TRUE(first.ok()) << first.error();
    }
}

}  // namespace
}  // namespace vesk::test
