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

class Minimap;
class OutdoorSceneController;

class OutdoorAppController : public ARScenarioController {
public:
    static constexpr float kReturnToBrowsingDelay = 1.0f;  // seconds from save to A

    OutdoorSceneController* outdoorSceneController = nullptr;
    Minimap* minimap = nullptr;

    void ScenarioA() override;
    void ScenarioB() override;
    void ScenarioC() override;
    void ScenarioD() override;
    void HandleButtonPress(const std::string& buttonName) override;
    void HandleToggleChanged(const std::string& toggleName, bool value) override;
    void HandleScenarioChanged(SnackbarState stateName) override;
    void OnSaveAnswered(bool saved, const std::string& title);

protected:
    ARSceneEventLists& sceneEvents() const override;
    const char* controllerName() const override { return "OutdoorAppController"; }
    void Update() override;
};

}  // namespace vesk
