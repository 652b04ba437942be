// The simulated AR platform's script commands: the camera commands move the
// world's camera, drag is one finger moving across frames, and location puts
// the phone at a geographic place.
#include <gtest/gtest.h>

#include <sstream>

#include "ar_sim_fixture.h"
#include "platform/engine/input.h"
#include "platform/services/location.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_ar_script.h"

namespace vesk::test {
namespace {

// Records the first touch of every frame.
class TouchRecorder : public Component {
public:
    std::vector<Touch> seen;

protected:
    void Update() override {
        // A frame without a touch adds nothing, so the list holds touched frames back to back and
        // its first and last entries are the start and end of the gesture.
        if (engine().input().touchCount() > 0) seen.push_back(engine().input().GetTouch(0));
    }
};

class Output : public ScriptOutput {
public:
    void DumpLine(const std::string&) override {}
    // Messages are kept rather than printed, so a test can require exactly one error or none.
    void Error(const std::string& message) override { errors.push_back(message); }
    std::vector<std::string> errors;
};

class ScriptCommands : public ARSimTest {
protected:
    // Runs a script frame by frame to its end.
    void RunScript(const std::string& text, ScriptRunner::Status expected = ScriptRunner::Status::Finished) {
        std::istringstream in(text);
        Script script;
        ASSERT_TRUE(ParseScript(app.engine(), in, script));
        // The runner reads the app's own clock, so a timed command such as drag advances with the
        // frames run below, not with real time.
        ScriptRunner runner(app.engine(), std::move(script), output, [this] { return app.now(); });
        // Each round advances the script, then runs one frame if it is still going. No frame
        // follows the round that finishes, so a test that looks at something updated per frame
        // runs one itself. The cap ends a script that never finishes, and the status check below
        // then fails.
        for (int i = 0; i < 10000 && runner.Advance() == ScriptRunner::Status::Running; ++i) app.Frames(1);
        EXPECT_EQ(runner.status(), expected);
    }
    Output output;
};

TEST_F(ScriptCommands, CameraAtMoveTurnLook) {
    StartWorld(RoomWorld());
    // The arguments are x, y, z, then yaw and pitch in degrees; a yaw of 90 faces +X.
    RunScript("camera at 1 1.5 -2 90 10\n");
    ExpectNear(world().cameraPose().position, {1, 1.5f, -2}, 1e-5f);
    EXPECT_FLOAT_EQ(world().cameraYaw(), 90);
    EXPECT_FLOAT_EQ(world().cameraPitch(), 10);
    app.Frames(1);
    ExpectNear(rig.cameraObject->position(), {1, 1.5f, -2}, 1e-5f);  // the AR camera follows
    // Both commands are relative. The turn leaves yaw at 90 and takes pitch from 10 to 0, so
    // moving 2 ahead only changes x, from 1 to 3.
    RunScript("camera turn 0 -10\ncamera move 0 0 2\n");             // level, then 2 m ahead (+X)
    ExpectNear(world().cameraPose().position, {3, 1.5f, -2}, 1e-5f);
    RunScript("camera move 1 0.5 0\n");  // to the camera's right: -Z
    ExpectNear(world().cameraPose().position, {3, 2, -3}, 1e-5f);
    // The arguments are a point to look at, not a direction: from (3, 2, -3) to (3, 1, -2) is (0,
    // -1, 1).
    RunScript("camera look 3 1 -2\n");
    ExpectNear(world().cameraPose().forward(), glm::normalize(Vec3(0, -1, 1)), 1e-5f);
}

TEST_F(ScriptCommands, DragMovesOneFingerAcrossFrames) {
    StartWorld(RoomWorld());
    auto& recorder = app.scene().CreateObject("Recorder").AddComponent<TouchRecorder>();
    RunScript("drag 100 200 400 800 0.5\n");
    ASSERT_GE(recorder.seen.size(), 30u);  // half a second at 60 frames a second, and the lift
    EXPECT_EQ(recorder.seen.front().phase, TouchPhase::Began);
    EXPECT_EQ(recorder.seen.front().position, Vec2(100, 200));
    EXPECT_EQ(recorder.seen.back().phase, TouchPhase::Ended);
    EXPECT_EQ(recorder.seen.back().position, Vec2(400, 800));
    // The first and last entries are the Began and Ended checked above; those between must all be
    // Moved.
    for (std::size_t i = 1; i + 1 < recorder.seen.size(); ++i) {
        const Touch& t = recorder.seen[i];
        EXPECT_EQ(t.phase, TouchPhase::Moved) << i;
        // The drag covers 300 across and 600 up, so y gains 2 for each 1 of x.
        EXPECT_NEAR(t.position.y - 200, 2 * (t.position.x - 100), 1e-2f) << "on the line";
        EXPECT_GE(t.position.x, recorder.seen[i - 1].position.x);
    }
    EXPECT_TRUE(output.errors.empty());
}

TEST_F(ScriptCommands, LocationPutsThePhoneAtAPlaceTheServiceReports) {
    StartWorld(RoomWorld());
    ILocationService& service = *app.engine().services().Get<ILocationService>();
    service.Start(1, 0.1f);
    Seconds(3);
    ASSERT_EQ(service.status(), LocationServiceStatus::Running);
    world().SetCameraPose({0, 1.5f, 0}, 30, 5);
    // The command gives no altitude, only latitude, longitude and accuracy, so the height is read
    // beforehand to compare with afterwards.
    const double altitude = world().geodesy().ToGeo(world().cameraPose().position).altitude;
    RunScript("location 44.3925 8.9768 12\n");
    app.Frames(1);
    const LocationInfo fix = service.lastData();
    EXPECT_NEAR(fix.latitude, 44.3925, 1e-5);  // a fix holds floats
    EXPECT_NEAR(fix.longitude, 8.9768, 1e-5);
    EXPECT_FLOAT_EQ(fix.horizontalAccuracy, 12);
    EXPECT_NEAR(world().geodesy().ToGeo(world().cameraPose().position).altitude, altitude, 1e-3)
        << "the phone keeps its height";
    // Only the position changes; the yaw and pitch set before the command stay.
    EXPECT_FLOAT_EQ(world().cameraYaw(), 30);
    EXPECT_FLOAT_EQ(world().cameraPitch(), 5);

    // In turn: a missing longitude, a latitude beyond 90, a word for a number, a negative
    // accuracy, and a valid coordinate nearly on the other side of the globe from the place above.
    // RunScript requires each to parse, so the refusal has to come when the command runs.
    for (const char* bad :
         {"location 44.39\n", "location 91 8\n", "location 44 north\n", "location 44 8 -1\n", "location -44 -170\n"}) {
        // Cleared for each script, so the count of one belongs to that script alone.
        output.errors.clear();
        RunScript(bad, ScriptRunner::Status::Failed);
        EXPECT_EQ(output.errors.size(), 1u) << bad;
    }
}

}  // namespace
}  // namespace vesk::test
