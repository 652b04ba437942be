#pragma once
// Where the desktop's default AR world lies: the deployment configuration's
// fixed place ("fixed_latitude", "fixed_longitude", "fixed_altitude",
// "fixed_heading") puts the world's origin there, so a deployment still
// chooses where the window stands while the simulated location service and
// compass follow the AR camera from there. Keys the configuration does not
// hold leave the world as it is; a world file is used as it stands.
namespace vesk {

struct SimARWorldDesc;

void PlaceAtDeploymentFix(SimARWorldDesc& world);

}  // namespace vesk
