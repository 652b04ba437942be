/*
 * Adds script commands that steer the simulated AR camera and drag a finger across the screen. The
 * camera commands look up the installed world on each call, check their arguments and change the
 * pose at once. A drag spans many frames: its handler puts the finger down, then a step function
 * reschedules itself through the runner until the time is up, while pauses hold back the next
 * command.
 */
#include "platform/sim/sim_ar_script.h"

#include <cmath>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/text_format.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"

namespace vesk {
namespace {

constexpr double kMaxGestureSeconds = 600;
constexpr double kCoordinateLimit = 1e6;

// The argument count must match exactly, so a surplus word fails too: "camera at" passes first 1
// and count 5 and needs six words. On failure out may be partly filled.
bool Numbers(const ScriptCommand& c, std::size_t first, std::size_t count, float* out) {
    if (c.args.size() != first + count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        auto v = ParseGeneralNumber(c.args[first + i]);
        if (!v || std::abs(*v) > kCoordinateLimit) return false;
        out[i] = static_cast<float>(*v);
    }
    return true;
}

Status Camera(ScriptRunner& runner, const ScriptCommand& c) {
    SimARWorld* world = FindSimAR(runner.engine()).world;
    if (!world) return Fail("no simulated AR world is installed");
    const std::string what = c.args.empty() ? "" : c.args[0];
    float v[5];
    if (what == "at") {
        if (!Numbers(c, 1, 5, v)) return Fail("usage: camera at X Y Z YAW PITCH");
        world->SetCameraPose({v[0], v[1], v[2]}, v[3], v[4]);
    } else if (what == "move") {
        if (!Numbers(c, 1, 3, v)) return Fail("usage: camera move DX DY DZ");
        world->MoveCamera({v[0], v[1], v[2]});
    } else if (what == "turn") {
        if (!Numbers(c, 1, 2, v)) return Fail("usage: camera turn DYAW DPITCH");
        world->TurnCamera(v[0], v[1]);
    } else if (what == "look") {
        if (!Numbers(c, 1, 3, v)) return Fail("usage: camera look X Y Z");
        Vec3 d = Vec3(v[0], v[1], v[2]) - world->cameraPose().position;
        // Normalising a vector of almost no length would divide by about zero.
        if (glm::length(d) < 1e-4f) return Fail("camera look: the point is where the camera is");
        d = glm::normalize(d);
        // Yaw is measured from +Z towards +X, so direction (1, 0, 1) gives 45 degrees. Pitch is
        // negative upwards: straight up gives -90. The clamp keeps rounding from pushing asin out
        // of its domain.
        const float yaw = std::atan2(d.x, d.z) * kRadToDeg;
        const float pitch = -std::asin(std::clamp(d.y, -1.0f, 1.0f)) * kRadToDeg;
        world->SetCameraPose(world->cameraPose().position, yaw, pitch);
    } else {
        return Fail("usage: camera at|move|turn|look ...");
    }
    return {};
}

// Moves the simulated phone to a geographic place: the AR camera keeps its
// height, heading and pitch; the location service reports the place once it
// runs (its next fix). ACCURACY, in metres, holds for the fixes from then on.
Status MoveToPlace(ScriptRunner& runner, const ScriptCommand& c) {
    SimARWorld* world = FindSimAR(runner.engine()).world;
    if (!world) return Fail("no simulated AR world is installed");
    if (c.args.size() < 2 || c.args.size() > 3) return Fail("usage: location LAT LON [ACCURACY]");
    const auto lat = ParseGeneralNumber(c.args[0]);
    const auto lon = ParseGeneralNumber(c.args[1]);
    if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180)
        return Fail("location needs a latitude (-90..90) and a longitude (-180..180) in degrees");
    std::optional<double> accuracy;
    if (c.args.size() == 3) {
        accuracy = ParseGeneralNumber(c.args[2]);
        if (!accuracy || *accuracy < 0 || *accuracy > 1e4)
            return Fail("location needs an accuracy of 0 to 10000 metres");
    }
    // The height kept is the altitude above the ellipsoid, not the world's y. World space is flat,
    // so 100 km from the origin the same altitude lies roughly 785 m lower in y.
    const GeoPoint here = world->geodesy().ToGeo(world->cameraPose().position);
    const Vec3 there = world->geodesy().ToWorld({*lat, *lon, here.altitude});
    if (!std::isfinite(there.x) || !std::isfinite(there.z) || std::abs(there.x) > kCoordinateLimit ||
        std::abs(there.y) > kCoordinateLimit || std::abs(there.z) > kCoordinateLimit)
        return Fail("location: the place is more than 1000 km from the simulated world's origin");
    // Changed only after every check has passed, so a failed command leaves the world untouched.
    if (accuracy) world->mutableDesc().locationAccuracy = static_cast<float>(*accuracy);
    world->SetCameraPose(there, world->cameraYaw(), world->cameraPitch());
    return {};
}

// Shared between the scheduled steps, which run after Drag has returned. Times are in seconds on
// the runner's clock.
struct DragState {
    Vec2 from, to;
    double seconds, start;
};

// One frame of a drag: moves the finger along the line, or puts it down at
// the end and lifts it in the next frame.
void DragStep(ScriptRunner& runner, std::shared_ptr<DragState> d) {
    Engine& engine = runner.engine();
    // A drag of zero seconds counts as complete at its first step, which also avoids dividing by
    // zero.
    const double t = d->seconds > 0 ? (runner.now() - d->start) / d->seconds : 1.0;
    if (t + 1e-9 >= 1) {
        engine.input().SetFinger(0, d->to);
        runner.AtFrame(1, [&engine] { engine.input().ReleaseFinger(0); });
        // Holds the next command back past the frame that lifts the finger.
        runner.PauseFrames(2);
        return;
    }
    // From (100, 200) to (300, 200) over 2 s, the finger is at (150, 200) after 0.5 s. Progress
    // follows the clock, so uneven frames don't change the drag's length.
    engine.input().SetFinger(0, d->from + (d->to - d->from) * static_cast<float>(t));
    runner.AtFrame(1, [&runner, d] { DragStep(runner, d); });
}

Status Drag(ScriptRunner& runner, const ScriptCommand& c) {
    float v[5];
    if (!Numbers(c, 0, 5, v)) return Fail("usage: drag X1 Y1 X2 Y2 SECONDS");
    if (v[4] < 0 || v[4] > kMaxGestureSeconds) return Fail("drag needs a duration of 0 to 600 seconds");
    auto d = std::make_shared<DragState>(DragState{{v[0], v[1]}, {v[2], v[3]}, v[4], runner.now()});
    runner.engine().input().SetFinger(0, d->from);  // the touch begins in this frame
    runner.AtFrame(1, [&runner, d] { DragStep(runner, d); });
    // The seconds cover the movement. The frames matter for a very short drag, whose first step
    // would otherwise still be pending when the next command runs.
    runner.PauseSeconds(d->seconds);
    runner.PauseFrames(2);
    return {};
}

}  // namespace

// Must run before a script that uses these commands is parsed, since parsing fails on an unknown
// command.
void RegisterSimARScriptCommands(Engine& engine) {
    RegisterScriptCommand(engine, "camera", Camera);
    RegisterScriptCommand(engine, "drag", Drag);
    RegisterScriptCommand(engine, "location", MoveToPlace);
}

}  // namespace vesk
