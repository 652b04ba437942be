/*
 * Puts the simulated AR services into an engine's service registry and finds them again later. The
 * registry owns the objects, and the returned SimAR only holds plain pointers to them. One frame
 * pump drives whichever simulation is installed at the time, so installing again swaps the
 * services without adding a second pump.
 */
#include "platform/sim/sim_ar_install.h"

#include <chrono>

#include "platform/engine/engine.h"
#include "platform/sim/sim_ar_cloud.h"
#include "platform/sim/sim_ar_earth.h"
#include "platform/sim/sim_ar_script.h"
#include "platform/sim/sim_ar_world.h"
#include "platform/sim/sim_location.h"

namespace vesk {
namespace {
// Marks an engine whose frame loop already advances the simulation.
struct SimARPump {
    int id = 0;
};

double SystemSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

SimAR InstallSimAR(Engine& engine, SimARWorldDesc world, SimAROptions options) {
    // An empty std::function would throw when called, so the system clock takes its place.
    auto clock = options.wallClock ? options.wallClock : std::function<double()>(SystemSeconds);
    auto& services = engine.services();
    // Built before world is moved into SimARWorld below, because the file name can't be relied on
    // after the move.
    const std::string store = engine.paths().persistentDataPath() + "/" + world.cloudStoreFile;

    // The facets refer to the world: drop them before the world they refer to.
    services.Remove<ILocationService>();
    services.Remove<ICompass>();
    services.Remove<IAREarth>();
    services.Remove<IARCloudAnchors>();
    auto& w = static_cast<SimARWorld&>(
        services.Set<IARFramework>(std::make_unique<SimARWorld>(std::move(world), &engine.events())));
    SimAR sim;
    sim.world = &w;
    sim.cloud = &static_cast<SimCloudAnchors&>(
        services.Set<IARCloudAnchors>(std::make_unique<SimCloudAnchors>(w, store, clock, engine.log())));
    sim.earth = &static_cast<SimEarth&>(services.Set<IAREarth>(std::make_unique<SimEarth>(w)));
    sim.location = &static_cast<SimLocationService&>(
        services.Set<ILocationService>(std::make_unique<SimLocationService>(w, clock)));
    sim.compass = &static_cast<SimCompass&>(services.Set<ICompass>(std::make_unique<SimCompass>(w)));

    RegisterSimARScriptCommands(engine);
    // The marker service survives a reinstall, which keeps the world from being ticked twice a
    // frame.
    if (!services.Get<SimARPump>()) {
        auto& pump = services.Set<SimARPump>(std::make_unique<SimARPump>());
        pump.id = engine.AddFramePump([&engine] {
            // Looked up anew each frame, since a reinstall replaces the objects and captured
            // pointers would dangle.
            SimAR s = FindSimAR(engine);
            if (!s) return;
            const Vec2 screen = engine.screenSize();
            // A screen of zero height would divide by zero, so the aspect falls back to 1. The
            // world steps before the services that were built on it.
            s.world->Tick(engine.time().unscaledDeltaTime(), screen.y > 0 ? screen.x / screen.y : 1.0f);
            if (s.cloud) s.cloud->Tick();
            if (s.location) s.location->Tick();
        });
    }
    return sim;
}

SimAR FindSimAR(Engine& engine) {
    auto& s = engine.services();
    SimAR sim;
    // The cast gives null when the engine has no AR framework or a different one, and the result
    // is then empty as a whole.
    sim.world = dynamic_cast<SimARWorld*>(s.Get<IARFramework>());
    if (!sim.world) return {};
    // Each of these can be null on its own, so callers test them one by one as the pump does.
    sim.cloud = dynamic_cast<SimCloudAnchors*>(s.Get<IARCloudAnchors>());
    sim.earth = dynamic_cast<SimEarth*>(s.Get<IAREarth>());
    sim.location = dynamic_cast<SimLocationService*>(s.Get<ILocationService>());
    sim.compass = dynamic_cast<SimCompass*>(s.Get<ICompass>());
    return sim;
}

}  // namespace vesk
