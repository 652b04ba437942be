#pragma once
// The geospatial API on the browser's sensors: navigator.geolocation's fixes
// (with their accuracies, the altitude where the device gives one) and the
// absolute device orientation (deviceorientationabsolute, or iOS's
// webkitCompassHeading with its accuracy) fused with the AR camera
// (platform/geo/fused_earth.h). Where the browser gives no location at all
// (no geolocation, the visitor said no), the Earth installed before (the
// simulated world's) answers instead, and the log says so once.
namespace vesk {

class Engine;

// Replaces the engine's Earth (installed first by InstallSimAR) with the
// browser's, which falls back to it.
void InstallWebGeospatial(Engine& engine);

}  // namespace vesk
