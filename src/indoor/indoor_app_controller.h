#pragma once
// The scenario controller of the indoor AR scene. In A it resolves the
// stories' cloud anchors every frame; in B it places and guides the curator
// around a new anchor until it can be hosted; D attaches the positioned
// anchor to a story. It turns the scene controller's presses and messages
// into scenario changes, screen elements shown and hidden, and snackbar
// texts, and advances the minimap every frame.
#include "ar_stories/scenario_controller.h"

namespace vesk {

class IndoorSceneController;
class Minimap;

class IndoorAppController : public ARScenarioController {
public:
    static constexpr float kReturnToBrowsingDelay = 1.0f;  // seconds from save to A

    IndoorSceneController* indoorSceneController = nullptr;
    Minimap* minimap = nullptr;

    void ScenarioA() override;
    void ScenarioD() override;
    void HandleButtonPress(const std::string& buttonName) override;
    void HandleToggleChanged(const std::string& toggleName, bool value) override;
    void HandleScenarioChanged(SnackbarState stateName) override;
    void OnSaveAnswered(bool saved, const std::string& title);

protected:
    ARSceneEventLists& sceneEvents() const override;
    const char* controllerName() const override { return "IndoorAppController"; }
    void Update() override;
};

}  // namespace vesk
