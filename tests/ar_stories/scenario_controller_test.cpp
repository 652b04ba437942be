// The scenario controllers' common shape, on a controller of the test's
// own: the first entry into A runs before the handlers are registered, every
// press and message handler starts with its log line (and a press with a
// vibration), an unknown scenario changes nothing, a delayed switch, and
// the handlers removed with the scene.
#include "ar_stories/scenario_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "support/test_app.h"

namespace vesk {
namespace {

struct TestSceneController : Component, ARSceneEvents<TestSceneController> {};

class TestScenarioController : public ARScenarioController {
public:
    std::vector<std::string> seen;
    TestSceneController* sceneController = nullptr;
    void ScenarioA() override {
        seen.push_back("enter A");
        sceneController->ButtonClickedNamed("DuringA");  // reaches no handler on the first entry
    }
    void ScenarioD() override { seen.push_back("enter D"); }
    void HandleButtonPress(const std::string& name) override {
        AcknowledgePress(name);
        seen.push_back("press " + name);
    }
    void HandleToggleChanged(const std::string& name, bool value) override {
        AcknowledgePress(name);
        seen.push_back("toggle " + name + (value ? " on" : " off"));
    }
    void HandleScenarioChanged(SnackbarState state) override {
        LogState(state);
        seen.push_back("state");
    }

protected:
    ARSceneEventLists& sceneEvents() const override { return TestSceneController::Events(engine()); }
    const char* controllerName() const override { return "TestAppController"; }
};

TEST(ScenarioController, FirstEntryIntoABeforeRegistrationThenHandlersUntilTheSceneEnds) {
    test::TestApp app;
    TestScenarioController* c = nullptr;
    TestSceneController* scene = nullptr;
    app.engine().scenes().Register("S", [&](Scene& s) {
        scene = &s.CreateObject("SceneController").AddComponent<TestSceneController>();
        c = &s.CreateObject("AppController").AddComponent<TestScenarioController>();
        c->sceneController = scene;
    });
    app.engine().scenes().Register("Other", [](Scene&) {});
    app.Load("S");
    EXPECT_EQ(c->seen, (std::vector<std::string>{"enter A"}));
    EXPECT_TRUE(c->handlersRegistered());

    scene->ButtonClickedNamed("Whatever");
    scene->ToggleChangedNamed("CreateToggle", true);
    scene->ScenarioChanged(SnackbarState::CameraTop);
    EXPECT_TRUE(app.Logged("Whatever Pressed in TestAppController"));
    EXPECT_TRUE(app.Logged("CreateToggle Pressed in TestAppController"));
    EXPECT_TRUE(app.Logged("CameraTop state"));
    EXPECT_EQ(app.EventsOf("vibrate").size(), 2u);

    // A value outside A ... D: an error, and the scenario stays.
    c->SetScenario(static_cast<ScenarioType>(7));
    EXPECT_TRUE(app.Logged("Unknown scenario type"));
    EXPECT_EQ(c->currentScenario, ScenarioType::A);

    c->StartRoutine(c->SwitchScenarioAfterDelay(ScenarioType::D, 1));
    app.Run(0.9);
    EXPECT_EQ(c->currentScenario, ScenarioType::A);
    app.Run(0.2);
    EXPECT_EQ(c->currentScenario, ScenarioType::D);
    EXPECT_EQ(c->seen.back(), "enter D");

    app.engine().scenes().LoadScene("Other");
    app.Frames(1);
    ARSceneEventLists& lists = TestSceneController::Events(app.engine());
    EXPECT_FALSE(lists.OnButtonPress.HasHandlers());
    EXPECT_EQ(lists.OnToggleChanged.HandlerCount(), 0u);
    EXPECT_EQ(lists.OnScenarioChanged.HandlerCount(), 0u);
}

}  // namespace
}  // namespace vesk
