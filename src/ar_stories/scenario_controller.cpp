/*
 * Runs a four-state scenario machine driven by named button and toggle events. A press goes from
 * the event list to a handler that acknowledges it, turns the name into a control, and either
 * passes it to the scene controller or hands it to a derived class's hook. Changes of scenario go
 * through SetScenario, which stores the value and runs the matching virtual entry method. Saving
 * is asynchronous: its answer arrives in a callback and, on success, starts a delayed return to A.
 */
#include "ar_stories/scenario_controller.h"

#include "ar_stories/ar_scene_controller.h"
#include "ar_stories/minimap.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_manager.h"
#include "shell/phone_haptic.h"
#include "shell/snackbar_state_name.h"

namespace vesk {

const char* ToString(ScenarioType scenario) {
    switch (scenario) {
        case ScenarioType::A:
            return "A";
        case ScenarioType::B:
            return "B";
        case ScenarioType::C:
            return "C";
        case ScenarioType::D:
            return "D";
    }
    return "?";
}

void ARScenarioController::SetScenario(ScenarioType scenario) {
    // The enum has a fixed integer type, so a cast can produce values with no enumerator: 0 to 3
    // pass, while -1 or 4 stop here. Setting the scenario that is already current is not filtered
    // out, so its entry actions run again.
    if (static_cast<std::int32_t>(scenario) < 0 || static_cast<std::int32_t>(scenario) > 3) {
        engine().log().Error("Unknown scenario type");  // the scenario stays as it was
        return;
    }
    currentScenario = scenario;
    HandleCurrentScenario();
}

void ARScenarioController::HandleCurrentScenario() {
    switch (currentScenario) {
        case ScenarioType::A:
            ScenarioA();
            return;
        case ScenarioType::B:
            ScenarioB();
            return;
        case ScenarioType::C:
            ScenarioC();
            return;
        case ScenarioType::D:
            ScenarioD();
            return;
    }
    // Every valid case returns, so this is reached only when currentScenario, a public field, was
    // given a bad value without going through SetScenario.
    engine().log().Error("Unknown scenario type");
}

Routine ARScenarioController::SwitchScenarioAfterDelay(ScenarioType scenario, float seconds) {
    co_await WaitForSeconds(seconds);
    SetScenario(scenario);
}

void ARScenarioController::GoBack() {
    if (currentScenario == ScenarioType::A)
        engine().scenes().LoadScene("Home");
    else
        SetScenario(ScenarioType::A);
}

void ARScenarioController::ReturnToBrowsingSoon() {
    // The switch does not look at the scenario it interrupts: if B is entered 0.4 s after this
    // call, A still replaces it at about 1 s.
    StartRoutine(SwitchScenarioAfterDelay(ScenarioType::A, kReturnToBrowsingDelay));
}

void ARScenarioController::SaveChosenStory(ARSceneController& s) {
    const std::string title = s.selectedNode ? s.selectedNode->label : "";
    // The callback holds a raw pointer to this controller and may run after the controller is
    // gone, so it must test the token before touching any member. The title is captured by value,
    // so the answer names the story chosen at the time of the press even if the selection changes.
    const LifetimeToken life = lifetime();
    const bool sent = s.OnSaveKGClicked([this, life, title](bool saved) {
        if (!life.expired()) OnSaveAnswered(saved, title);
    });
    if (!sent) {
        // When the save is not sent, the snackbar is left untouched here and the scene still goes
        // back to A.
        ReturnToBrowsingSoon();
        return;
    }
    ARSceneController::SetVisibility(s.controls.SnackBar, true);
    s.SnackbarTextUpdate(KGSceneController::SavingText(title));
}

void ARScenarioController::OnSaveAnswered(bool saved, const std::string& title) {
    // The scene controller is looked up again instead of being captured with the callback, and
    // without one the answer is dropped.
    ARSceneController* s = sceneController();
    if (!s) return;
    ARSceneController::SetVisibility(s->controls.SnackBar, true);
    if (!saved) {
        s->SnackbarTextUpdate(std::string(KGSceneController::kNotSavedText));
        // The failure path ends without scheduling a switch, which is what leaves the current
        // scenario in place.
        OnSaveFailed();
        return;
    }
    s->SnackbarTextUpdate(KGSceneController::SavedText(title));
    s->pendingNotice = KGSceneController::SavedText(title);
    ReturnToBrowsingSoon();
}

void ARScenarioController::AcknowledgePress(const std::string& name) const {
    engine().log().Info(name + " Pressed in " + controllerName());
    PhoneHaptic::Vibrate(engine(), kPressVibration);
}

void ARScenarioController::HandleButtonPress(const std::string& buttonName) {
    // Acknowledged before the name is looked up, so a name that matches no control is still logged
    // and felt.
    AcknowledgePress(buttonName);
    ARSceneController* s = sceneController();
    const std::optional<ARControl> button = ControlNamed(buttonName);
    if (!s || !button) return;
    switch (*button) {
        case ARControl::SaveKGButton:
            SaveChosenStory(*s);
            return;
        case ARControl::BackButton:
            // Runs before GoBack, which replaces the current scenario or loads another scene.
            s->OnBackClicked();
            GoBack();
            return;
        case ARControl::HotspotReadMoreButton:
            s->OnReadMoreClicked();
            return;
        case ARControl::HotspotCloseButton:
            s->OnCloseHotspotBoxClicked();
            return;
        default:
            OnButtonPress(*button);
    }
}

void ARScenarioController::HandleToggleChanged(const std::string& toggleName, bool value) {
    AcknowledgePress(toggleName);
    ARSceneController* s = sceneController();
    const std::optional<ARControl> toggle = ControlNamed(toggleName);
    if (!s || !toggle) return;
    switch (*toggle) {
        case ARControl::PlaceToggle:
            s->OnPlaceToggled(value);
            return;
        case ARControl::StoryToggle:
            s->OnStoryToggled(value);
            return;
        default:
            OnToggleChanged(*toggle, value);
    }
}

void ARScenarioController::LogState(SnackbarState stateName) const {
    engine().log().Info(std::string(SnackbarStateName(stateName)) + " state");
}

void ARScenarioController::Start() {
    SetScenario(ScenarioType::A);
    RegisterHandlers();
}

void ARScenarioController::Update() {
    UpdateScenario();
    if (minimap) minimap->UpdateMinimap();
}

void ARScenarioController::OnDestroy() {
    UnregisterHandlers();
}

void ARScenarioController::RegisterHandlers() {
    // A second registration would make each press run its handler twice.
    if (registered_) return;
    ARSceneEventLists& lists = sceneEvents();
    // The handlers die with this controller even if OnDestroy never comes.
    const LifetimeToken owner = lifetime();
    auto button = lists.OnButtonPress.Add(owner, [this](const std::string& name) { HandleButtonPress(name); });
    auto toggle = lists.OnToggleChanged.Add(
        owner, [this](const std::string& name, bool value) { HandleToggleChanged(name, value); });
    auto scenario = lists.OnScenarioChanged.Add(owner, [this](SnackbarState state) { HandleScenarioChanged(state); });
    // The list's address is kept with the ids so that removal reaches the same lists without
    // calling the virtual sceneEvents again.
    registered_ = Registration{&lists, button, toggle, scenario};
}

void ARScenarioController::UnregisterHandlers() {
    if (!registered_) return;
    registered_->lists->OnButtonPress.Remove(registered_->button);
    registered_->lists->OnToggleChanged.Remove(registered_->toggle);
    registered_->lists->OnScenarioChanged.Remove(registered_->scenario);
    // Emptying the record makes a repeated call harmless and lets RegisterHandlers work again.
    registered_.reset();
}

}  // namespace vesk
