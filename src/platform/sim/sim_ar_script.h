#pragma once
// Script commands of the simulated AR platform (InstallSimAR adds them to the app):
//   camera at X Y Z YAW PITCH   world position and Euler degrees (pitch > 0 looks down)
//   camera move DX DY DZ        in the camera's own frame (+Z ahead, +X right, +Y up)
//   camera turn DYAW DPITCH     degrees
//   camera look X Y Z           turns the camera towards a world point
//   drag X1 Y1 X2 Y2 SECONDS    one finger from (X1, Y1) to (X2, Y2), screen pixels
//   location LAT LON [ACCURACY] the phone (the AR camera) at a geographic place, degrees;
//                               ACCURACY in metres for the fixes from then on
namespace vesk {

class Engine;

void RegisterSimARScriptCommands(Engine& engine);

}  // namespace vesk
