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

// The one watch of the browser's position the location service and the
// Earth share: starts it (high accuracy) unless it runs.
void WatchBrowserPosition();
// The latest fix into out[0..4] (latitude, longitude, altitude, accuracy,
// altitude accuracy; NaN where the browser gives none); returns its sequence
// number (0: none yet), or -1 once the browser refused to give a position.
int ReadBrowserFix(double* out);

}  // namespace vesk
