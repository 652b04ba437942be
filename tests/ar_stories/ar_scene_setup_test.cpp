// What both AR scenes do when they are created and start: the screen held in
// portrait at 60 frames a second, and the location start-up with each
// outcome of the simulated location service.
#include "ar_stories/ar_scene_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/services/display.h"
#include "platform/sim/sim_ar_install.h"
#include "support/test_app.h"

namespace vesk {
namespace {

// The second call finds everything already set and must add no event. The exact list at the end
// would show any repeated line.
TEST(ARSceneSetup, HoldsTheScreenInPortraitAt60AndReportsOnlyChanges) {
    test::TestApp app;
    IDisplay* display = Display(app.engine());
    ASSERT_NE(display, nullptr);
    HoldPortraitAt60(app.engine());
    HoldPortraitAt60(app.engine());
    EXPECT_EQ(display->orientation(), ScreenOrientation::Portrait);
    EXPECT_FALSE(display->autorotation(ScreenOrientation::LandscapeLeft));
    EXPECT_FALSE(display->autorotation(ScreenOrientation::LandscapeRight));
    EXPECT_FALSE(display->autorotation(ScreenOrientation::PortraitUpsideDown));
    EXPECT_TRUE(display->autorotation(ScreenOrientation::Portrait));
    EXPECT_EQ(display->targetFrameRate(), 60);
    std::vector<std::string> lines;
    for (const auto& e : app.EventsOf("display")) lines.push_back(e.text);
    // The order counts as well as the content. There is no line for PortraitUpsideDown, although
    // it ends up off, because only changes are reported and it was off already.
    EXPECT_EQ(lines, (std::vector<std::string>{"autorotation LandscapeLeft off", "autorotation LandscapeRight off",
                                               "orientation Portrait", "frame rate 60"}));
}

// Runs the start-up routine on a component of its own.
class LocationStarter : public Component {
public:
    std::vector<std::string> said;

protected:
    void Start() override {
        LocationStartupHooks hooks;
        hooks.disabledByUser = [this] { said.push_back("disabled"); };
        hooks.starting = [this] { said.push_back("starting"); };
        hooks.notRunning = [this](LocationServiceStatus s) { said.push_back(std::string("ended ") + ToString(s)); };
        // The routine runs on after Start has returned, so the hooks are moved into it and do not
        // stay behind as a local. They capture this component, which must live as long as the
        // routine does.
        StartRoutine(StartLocationService(&engine(), std::move(hooks)));
    }
};

TEST(ARSceneSetup, LocationStartUpForEachOutcomeOfTheService) {
    // When the start fails, the hook hears "Failed" but the service ends as Stopped: the status is
    // passed on as it was before the service was stopped. The compass is on by then and stays on,
    // whereas a service switched off by the user ends the routine before the compass is enabled.
    struct Case {
        const char* name;
        bool disabled, fails;
        std::vector<std::string> said;
        LocationServiceStatus status;
        bool compass;
    } cases[] = {
        {"runs", false, false, {"starting"}, LocationServiceStatus::Running, true},
        {"switched off by the user", true, false, {"disabled"}, LocationServiceStatus::Stopped, false},
        {"fails to start", false, true, {"starting", "ended Failed"}, LocationServiceStatus::Stopped, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestApp app;
        SimARWorldDesc world = DefaultSimARWorld();
        world.locationStartSeconds = 0.5;
        world.faults.locationDisabled = c.disabled;
        world.faults.locationFails = c.fails;
        // Every case has an app of its own, and its faults are in the world before the scene
        // loads, since the routine begins with the component's Start.
        InstallSimAR(app.engine(), world);
        LocationStarter* starter = nullptr;
        app.engine().scenes().Register(
            "S", [&](Scene& s) { starter = &s.CreateObject("Starter").AddComponent<LocationStarter>(); });
        app.Load("S");
        // The service takes half a second to start or fail, so one second is enough to see either
        // outcome.
        app.Run(1);
        EXPECT_EQ(starter->said, c.said);
        EXPECT_EQ(Location(app.engine()).status(), c.status);
        EXPECT_EQ(Compass(app.engine()).enabled(), c.compass);
        // A routine still waiting at this point would mean that one of the outcomes never ends the
        // start-up.
        EXPECT_EQ(starter->RoutineCount(), 0u);  // the routine has ended
    }
}

}  // namespace
}  // namespace vesk
