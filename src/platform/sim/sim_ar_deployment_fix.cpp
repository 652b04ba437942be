#include "platform/sim/sim_ar_deployment_fix.h"

#include <cmath>
#include <optional>
#include <string>

#include "platform/engine/deployment_config.h"
#include "platform/engine/log.h"
#include "platform/engine/text_format.h"
#include "platform/sim/sim_ar_world_file.h"

namespace vesk {
namespace {
// A finite number within [lo, hi], or nothing: a missing value silently, an
// unusable one with a warning (the world keeps its own).
std::optional<double> Value(const DeploymentConfig& config, Log& log, const std::string& key, double lo, double hi) {
    const std::string text = config.Value(key, "");
    if (text.empty()) return std::nullopt;
    auto v = ParseGeneralNumber(text);
    if (!v || !std::isfinite(*v) || *v < lo || *v > hi) {
        log.Warning("Deployment value " + key + " is not a number within " + FormatGeneral(lo) + " ... " +
                    FormatGeneral(hi) + "; the AR world keeps its own");
        return std::nullopt;
    }
    return *v;
}
}  // namespace

void PlaceAtDeploymentFix(const DeploymentConfig& config, Log& log, SimARWorldDesc& world) {
    if (auto v = Value(config, log, "fixed_latitude", -90, 90)) world.latitude = *v;
    if (auto v = Value(config, log, "fixed_longitude", -180, 180)) world.longitude = *v;
    // The fixed altitude is the device's: the camera starts above the origin.
    if (auto v = Value(config, log, "fixed_altitude", -1e4, 1e5)) world.altitude = *v - world.cameraPosition.y;
    if (auto v = Value(config, log, "fixed_heading", -360, 360)) world.heading = *v;
}

}  // namespace vesk
