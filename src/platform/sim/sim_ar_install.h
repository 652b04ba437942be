#pragma once
// Installs the simulated AR platform into an engine: the AR framework on a
// simulated world, cloud anchors kept in the data directory, the geospatial
// API, the location service and the compass. The world advances at the start
// of every frame; the script commands of sim_ar_script.h (installed with it)
// move its camera.
#include <functional>

#include "platform/sim/sim_ar_world_file.h"

namespace vesk {

class Engine;
class SimARWorld;
class SimCloudAnchors;
class SimEarth;
class SimLocationService;
class SimCompass;

struct SimAROptions {
    // Seconds since 1970, for anchor expiry and fix timestamps; the system clock when unset.
    std::function<double()> wallClock;
};

struct SimAR {
    SimARWorld* world = nullptr;
    SimCloudAnchors* cloud = nullptr;
    SimEarth* earth = nullptr;
    SimLocationService* location = nullptr;
    SimCompass* compass = nullptr;
    explicit operator bool() const { return world != nullptr; }
};

// Replaces an earlier installation. The cloud-anchor store is the world's
// store file in the app's persistent data path.
SimAR InstallSimAR(Engine& engine, SimARWorldDesc world = DefaultSimARWorld(), SimAROptions options = {});
// The installed simulation, or an empty SimAR when the engine has none.
SimAR FindSimAR(Engine& engine);

}  // namespace vesk
