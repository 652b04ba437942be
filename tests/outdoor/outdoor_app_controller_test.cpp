// The outdoor scenario controller: the ways between the scenarios, what each
// entry shows, the press acknowledgement and an unknown scenario.
#include <gtest/gtest.h>

#include "outdoor_scene_fixture.h"
#include "platform/ui/ui_controls.h"

namespace vesk::test {
namespace {

using Scenarios = OutdoorSceneTest;

// One scene runs through all the steps in table order, so each step starts in the scenario the one
// before it left: "back in D" works only because "host in C" ended in D. Steps that need B or C
// get there from A themselves, since PlaceMoveToolAt presses PlaneToggle before it taps the floor.
TEST_F(Scenarios, TheCuratorsStepsAndTheWaysBackToBrowsing) {
    Open({StorySpec{.id = 3, .title = "Clock Tower"}});
    WaitForStories();
    // With the camera at its default height of 1.5 m, a point 3 m ahead is seen about 27 degrees
    // below level, well inside the 40 x 40 m floor.
    const Vec3 floor{0, 0, 3};
    struct Step {
        const char* what;
        std::function<void()> act;
        ScenarioType after;
    } steps[] = {
        {"create on", [&] { Tap("PlaneToggle"); }, ScenarioType::B},
        {"create off in B", [&] { Tap("PlaneToggle"); }, ScenarioType::A},
        {"tap in B", [&] { PlaceMoveToolAt(floor); }, ScenarioType::C},
        {"create off in C", [&] { Tap("PlaneToggle"); }, ScenarioType::A},
        {"back in B", [&] { Tap("PlaneToggle"), Tap("BackButton"); }, ScenarioType::A},
        {"back in C", [&] { PlaceMoveToolAt(floor), Tap("BackButton"); }, ScenarioType::A},
        {"host in C", [&] { PlaceMoveToolAt(floor), Tap("HostButton"); }, ScenarioType::D},
        {"back in D", [&] { Tap("BackButton"); }, ScenarioType::A},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(scenario->currentScenario, step.after);
        const bool creating = step.after != ScenarioType::A;
        // Read through the controller's own reference, because in D the toggle is hidden yet still
        // has to be on.
        EXPECT_EQ(outdoor->controls.PlaneToggle->GetComponent<Toggle>()->isOn(), creating);
        EXPECT_EQ(Shown("ARViewCanvas"), !creating);
        EXPECT_EQ(Shown("PlaneToggle"), step.after != ScenarioType::D) << "hidden while choosing";
        EXPECT_EQ(Shown("HostButton"), step.after == ScenarioType::C);
        EXPECT_EQ(Shown("KGSettingButton"), step.after == ScenarioType::D);
        if (step.after == ScenarioType::D) {
            EXPECT_EQ(Snackbar(), "Choose a nearby place or story.");
            EXPECT_FALSE(Shown("SaveKGButton"));
        }
        if (step.after == ScenarioType::A) {
            EXPECT_FALSE(Shown("MoveTool"));
            // Entering A restarts the scene and asks for the stories again, so the next step waits
            // for that new answer.
            WaitForStories();
        }
    }
    Tap("BackButton");  // in A: home
    app.Frames(1);
    EXPECT_EQ(app.scene().name(), "Home");
}

TEST_F(Scenarios, EveryPressIsLoggedAndVibratesWhateverItDoes) {
    // 4 m north of the origin; altitude 20 is 1.5 m above the origin's 18.5, level with the
    // camera.
    StorySpec story = PlacedStory(1, kOriginLatitude + 4.0 / 111132.0, kOriginLongitude, 20);
    Open({story});
    WaitForStories();
    LookAt({0, 1.5f, 0}, app.Object("HotspotObject0").position());
    TapScreen(ScreenOf(app.Object("HotspotObject0").position()));
    ASSERT_TRUE(Shown("info_parent"));
    // Drops the records of opening the scene and of the hotspot tap, so the count below covers
    // just the presses that follow.
    app.ClearRecords();
    Tap("HotspotCloseButton");
    EXPECT_FALSE(Shown("info_parent"));
    Tap("PlaneToggle");
    Tap("BackButton");
    // These two names belong to no case handled here, so they are passed straight to the handlers
    // instead of being tapped.
    outdoor->ButtonClickedNamed("SomethingElse");
    outdoor->ToggleChangedNamed("OtherToggle", true);
    for (const char* name : {"HotspotCloseButton", "CreateToggle", "BackButton", "SomethingElse", "OtherToggle"})
        EXPECT_TRUE(app.Logged(std::string(name) + " Pressed in OutdoorAppController")) << name;
    // One each for HotspotCloseButton, BackButton, SomethingElse and OtherToggle, plus two for
    // CreateToggle, makes six.
    const auto vibrations = app.EventsOf("vibrate");
    // CreateToggle twice: pressed on, and reported off again when Back enters A.
    ASSERT_EQ(vibrations.size(), 6u);
    for (const BusEvent& v : vibrations) EXPECT_EQ(v.text, "10");
    EXPECT_EQ(scenario->currentScenario, ScenarioType::A);
}

TEST_F(Scenarios, AnUnknownScenarioLogsAnErrorAndRunsNoSetUp) {
    Open();
    // Starting from B tells a kept scenario apart from a fall back to A, where the scene opens.
    Tap("PlaneToggle");
    app.ClearRecords();
    scenario->SetScenario(static_cast<ScenarioType>(7));
    EXPECT_TRUE(app.Logged("Unknown scenario type"));
    EXPECT_EQ(scenario->currentScenario, ScenarioType::B);
    // A's set-up announces itself on the snackbar, so silence here shows that no such entry ran.
    EXPECT_TRUE(app.EventsOf("snackbar").empty());
}

}  // namespace
}  // namespace vesk::test
