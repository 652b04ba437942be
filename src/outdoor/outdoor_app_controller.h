#pragma once
// The scenario controller of the outdoor AR scene. A browses: the Earth is
// sampled every frame and the stories around the device are fetched and
// placed at their geographic places. B waits for the tap on a plane that
// puts the move tool down, C lets the curator drag it and host, D picks the
// story that gets the hosted place and saves it. It turns the scene
// controller's presses and messages into scenario changes, screen elements
// shown and hidden, and snackbar texts, and advances the minimap every frame.
#include "ar_stories/scenario_controller.h"

namespace vesk {

class OutdoorSceneController;

class OutdoorAppController : public ARScenarioController {
public:
    OutdoorSceneController* outdoorSceneController = nullptr;

    void ScenarioA() override;
    void ScenarioB() override;
    void ScenarioC() override;
    void ScenarioD() override;
    void HandleScenarioChanged(SnackbarState stateName) override;

protected:
    ARSceneController* sceneController() const override;
    void OnButtonPress(ARControl button) override;
    void OnToggleChanged(ARControl toggle, bool value) override;
    void OnSaveFailed() override;
    ARSceneEventLists& sceneEvents() const override;
    const char* controllerName() const override { return "OutdoorAppController"; }
    void UpdateScenario() override;
};

}  // namespace vesk
