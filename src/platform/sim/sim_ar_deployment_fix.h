#pragma once
// Where the windowed programs' default AR world lies (desktop and browser): the deployment configuration's
// fixed place ("fixed_latitude", "fixed_longitude", "fixed_altitude",
// "fixed_heading") puts the world's origin there, so a deployment still
// chooses where the window stands while the simulated location service and
// compass follow the AR camera from there. Keys the configuration does not
// hold leave the world as it is; a world file is used as it stands.
namespace vesk {

struct DeploymentConfig;
class Log;
struct SimARWorldDesc;

// An unusable value is a warning in `log`.
void PlaceAtDeploymentFix(const DeploymentConfig& config, Log& log, SimARWorldDesc& world);

}  // namespace vesk
