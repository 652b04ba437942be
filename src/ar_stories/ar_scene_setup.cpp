/*
 * Applies the portrait and frame-rate settings directly and runs the location start-up as a
 * routine that gives up the frame between status checks and reports its outcomes through hooks.
 */
#include "ar_stories/ar_scene_setup.h"

#include "platform/services/display.h"

namespace vesk {

void HoldPortraitAt60(Engine& engine) {
    IDisplay* display = Display(engine);
    if (!display) return;
    display->SetAutorotation(ScreenOrientation::LandscapeLeft, false);
    display->SetAutorotation(ScreenOrientation::LandscapeRight, false);
    display->SetAutorotation(ScreenOrientation::PortraitUpsideDown, false);
    display->SetOrientation(ScreenOrientation::Portrait);
    display->SetTargetFrameRate(kARSceneFrameRate);
}

// The hooks are taken by value so that they live in the coroutine's frame across its suspensions;
// the engine is only pointed to and must outlive the routine.
Routine StartLocationService(Engine* engine, LocationStartupHooks hooks) {
    ILocationService& location = Location(*engine);
    if (!location.isEnabledByUser()) {
        if (hooks.disabledByUser) hooks.disabledByUser();
        co_return;
    }
    Compass(*engine).setEnabled(true);
    if (hooks.starting) hooks.starting();
    location.Start(kLocationAccuracy, kLocationUpdateDistance);
    while (location.status() == LocationServiceStatus::Initializing) co_await NextFrame();
    const LocationServiceStatus status = location.status();
    if (status != LocationServiceStatus::Running) {
        if (hooks.notRunning) hooks.notRunning(status);
        location.Stop();
    }
}

}  // namespace vesk
