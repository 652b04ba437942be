#pragma once
// What both AR scene controllers do when their scene is created and when it
// starts, apart from their own references: hold the screen in portrait at 60
// frames a second, and start the location service (with the compass) for
// the story queries and the minimap's needle.
#include <functional>

#include "platform/engine/routine.h"
#include "platform/services/location.h"

namespace vesk {

class Engine;

inline constexpr int kARSceneFrameRate = 60;
inline constexpr float kLocationAccuracy = 1.0f;        // metres asked of the location service
inline constexpr float kLocationUpdateDistance = 0.1f;  // metres between updates

// Portrait only: the screen may not turn to either landscape or upside down
// by itself, and is held in portrait; the app asks for 60 frames a second.
// Nothing on a platform without a display.
void HoldPortraitAt60(Engine& engine);

// What a scene says about the location start-up; any hook may be empty.
struct LocationStartupHooks {
    std::function<void()> disabledByUser;                   // the user switched location off: nothing is started
    std::function<void()> starting;                         // right before the service is started
    std::function<void(LocationServiceStatus)> notRunning;  // it stopped initialising and does not run
};

// The location start-up routine: unless the user has switched location off,
// enables the compass, starts the location service (1 m accuracy, 0.1 m
// update distance), waits frame by frame while it initialises, and stops it
// again when it then does not run. Start it on the scene controller:
// `StartRoutine(StartLocationService(&engine(), hooks))`.
Routine StartLocationService(Engine* engine, LocationStartupHooks hooks);

}  // namespace vesk
