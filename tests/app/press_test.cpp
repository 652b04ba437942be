// `press NAME` is a tap on the centre of what a user sees of the control: it
// fails, naming why, when the control is covered, off screen, clipped away or
// has no area.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/sim/script_runner.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_rect.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

// Positions are offsets from the screen's centre, which is (540, 960): {0, 400} comes back in a
// message as (540, 1360), {3000, 0} as (3540, 960).
class PressTest : public ::testing::Test {
protected:
    struct Output : ScriptOutput {
        std::vector<std::string> errors;
        void DumpLine(const std::string&) override {}
        void Error(const std::string& m) override { errors.push_back(m); }
    };

    void SetUp() override {
        engine.scenes().Register("Board", [this](Scene& scene) {
            SceneObject& canvas = ui::CreateCanvas(scene);
            Count(ui::CreateButton(scene, canvas, "Visible", "ok", {0, 700}));
            Count(ui::CreateButton(scene, canvas, "Covered", "ok", {0, 400}));
            // Created after 'Covered' and centred on the same point, so it lies on top there and
            // takes the tap.
            ui::CreatePanel(scene, canvas, "Cover", ui::colors::kOverlay, {0, 400}, {900, 300});
            Count(ui::CreateButton(scene, canvas, "Offscreen", "ok", {3000, 0}));
            // The height of 0 is what makes this one fail, although its position is on screen.
            Count(ui::CreateButton(scene, canvas, "Flat", "ok", {0, 100}, {640, 0}));
            // Half of it shows at the screen's edge: the tap goes to that half.
            Count(ui::CreateButton(scene, canvas, "AtTheEdge", "ok", {-540, -100}, {400, 140}));
            ui::ScrollList list = ui::CreateScrollList(scene, canvas, "List", {0, -250}, {800, 300});
            for (int i = 0; i < 6; ++i)
                Count(ui::CreateButton(scene, *list.content, "Row" + std::to_string(i), "row", {0, 0}));
            // The rows are all made at {0, 0}; the list's layout has to run before they lie one
            // below the other, with the last ones outside the 300 high view.
            LayoutRebuilder::MarkLayoutForRebuild(*list.content->GetComponent<RectTransform>());
            ui::CreateToggle(scene, canvas, "Switch", "on or off", {0, 150});
        });
        engine.scenes().LoadNow("Board");
        // A frame of zero length: the scene goes through one update while the clock stands still.
        engine.Step(0);
    }
    // The name is copied into the listener, so clicks holds plain names in the order the buttons
    // fired. The toggle is not counted; its own state is checked instead.
    void Count(Button& b) {
        b.onClick.AddListener([this, name = b.gameObject().name()] { clicks.push_back(name); });
    }
    // Runs a script to its end; returns the error, empty when it succeeded.
    std::string Run(const std::string& text) {
        std::istringstream in(text);
        Script script;
        EXPECT_TRUE(ParseScript(engine, in, script));
        Output output;
        // The runner reads the engine's clock, so script time passes only through the Step calls
        // below.
        ScriptRunner runner(engine, std::move(script), output, [this] { return engine.time().unscaledTime(); });
        // At most 100 frames, about 1.7 s of engine time, so a script that never finishes cannot
        // hang the test.
        for (int i = 0; i < 100 && runner.Advance() == ScriptRunner::Status::Running; ++i) engine.Step(1.0 / 60);
        return output.errors.empty() ? "" : output.errors.front();
    }

    Engine engine;
    std::vector<std::string> clicks;
};

TEST_F(PressTest, ATapReachesWhatAUserCanReach) {
    // 'AtTheEdge' is centred on x = 540 - 540 = 0 and 400 wide, so it spans -200 to 200. Only 0 to
    // 200 shows, and a tap on its full centre would land right on the border.
    EXPECT_EQ(Run("press Visible\npress AtTheEdge\npress Row0\n"), "");
    EXPECT_EQ(clicks, (std::vector<std::string>{"Visible", "AtTheEdge", "Row0"}));
    EXPECT_EQ(Run("press Switch\n"), "");
    EXPECT_TRUE(engine.activeScene()->Find("Switch")->GetComponent<Toggle>()->isOn());
}

TEST_F(PressTest, WhatAUserCannotReachFailsNamingWhy) {
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"Covered", "the tap on 'Covered' at (540, 1360) goes to 'Cover'"},
        {"Offscreen", "'Offscreen' is off screen (its centre is at (3540, 960))"},
        {"Flat", "'Flat' has no area"},
        {"Row5", "'Row5' is clipped away by 'List'"},
        {"Cover", "'Cover' is not a button or toggle"},
        {"Nowhere", "no active object named 'Nowhere'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(std::string("press ") + c.name + "\n"), std::string("script line 1: ") + c.message);
    }
    // A press that fails must not click anything either, neither its target nor a neighbour.
    EXPECT_TRUE(clicks.empty());
}

TEST_F(PressTest, TheWheelBringsARowIntoViewAndThenItCanBePressed) {
    const Vec2 list = engine.activeScene()->Find("List")->GetComponent<RectTransform>()->ScreenRect().center();
    EXPECT_EQ(Run("wheel 540 1800 1000\npress Row5\n"), "script line 2: 'Row5' is clipped away by 'List'")
        << "a wheel away from the list moves nothing";
    // The same amount as before, now over the list, so only the position explains the different
    // outcome.
    EXPECT_EQ(Run("wheel " + std::to_string(list.x) + " " + std::to_string(list.y) + " 1000\npress Row5\n"), "");
    EXPECT_EQ(clicks, std::vector<std::string>{"Row5"});
}

TEST_F(PressTest, AnOpenListTakesTheTap) {
    auto& dropdown = ui::CreateDropdown(*engine.activeScene(), *engine.activeScene()->Find("Canvas"), "Choice",
                                        {"one", "two"}, {0, 900});
    engine.Step(1.0 / 60);
    dropdown.Show();
    // 'Visible' is pressed without trouble in the first test; the open list alone makes the
    // difference here.
    EXPECT_EQ(Run("press Visible\n"),
              "script line 1: the tap on 'Visible' at (540, 1660) goes to the open list of 'Choice'");
}

}  // namespace
}  // namespace vesk
