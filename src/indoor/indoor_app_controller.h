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

class IndoorAppController : public ARScenarioController {
public:
    IndoorSceneController* indoorSceneController = nullptr;

    void ScenarioA() override;
    void ScenarioD() override;
    void HandleScenarioChanged(SnackbarState stateName) override;

protected:
    ARSceneController* sceneController() const override;
    void OnButtonPress(ARControl button) override;
    void OnToggleChanged(ARControl toggle, bool value) override;
    ARSceneEventLists& sceneEvents() const override;
    const char* controllerName() const override { return "IndoorAppController"; }
    void UpdateScenario() override;
};

}  // namespace vesk
