#pragma once
// Location and compass from the browser: navigator.geolocation (with the
// accuracy it reports) and the device orientation events (an absolute
// heading where the browser gives one). The page's AR runs on the simulated
// world, so where the browser gives nothing — no fix yet, the visitor said
// no, a desktop without a compass — the simulated world's location and
// compass (which follow its camera) answer instead, and the log says so once.
#include <memory>

#include "platform/services/location.h"

namespace vesk {

class Engine;

// Replaces the engine's location service and compass (the simulated ones,
// installed first by InstallSimAR) with the browser's, which fall back to them.
void InstallWebLocation(Engine& engine);

}  // namespace vesk
