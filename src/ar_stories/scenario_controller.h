#pragma once
// The shape both AR scenes' scenario controllers share: the current
// scenario (A browse, B create, C, D attach), entering a scenario runs its
// entry actions, a delayed switch, and the handlers of the scene
// controller's three class-wide events. When the scene starts, the
// controller enters A first and only then registers its handlers, so what
// the first entry into A raises reaches no handler; the handlers are removed
// when the controller goes.
//
// Every press handler begins by logging "<name> Pressed in <controller>"
// and vibrating for 10 ms, whatever the name; then, with a scene controller,
// a press of a known control: Back, Save, the hotspot box's two buttons and
// the two list toggles are answered here alike for both scenes, the others
// go to OnButtonPress / OnToggleChanged with their ARControl. Every message
// handler begins by logging "<state> state".
#include <cstdint>
#include <optional>
#include <string>

#include "ar_stories/ar_scene_events.h"
#include "platform/engine/component.h"

namespace vesk {

class ARSceneController;
class Minimap;

enum class ScenarioType : std::int32_t { A = 0, B = 1, C = 2, D = 3 };
// "A" … "D"; "?" for any other value.
const char* ToString(ScenarioType scenario);

class ARScenarioController : public Component {
public:
    static constexpr std::int64_t kPressVibration = 10;    // milliseconds
    static constexpr float kReturnToBrowsingDelay = 1.0f;  // seconds from saving a story to A

    ScenarioType currentScenario = ScenarioType::A;
    Minimap* minimap = nullptr;  // advanced every frame, after the scene's own per-frame work

    // Sets the scenario and runs its entry actions. A value outside A … D
    // logs the error "Unknown scenario type" and changes nothing.
    void SetScenario(ScenarioType scenario);
    // Runs the entry actions of the current scenario; logs the error
    // "Unknown scenario type" for a value outside A … D.
    void HandleCurrentScenario();
    // Waits `seconds` (scaled clock), then sets the scenario; a switch
    // started before a restart of the scene's state still happens.
    Routine SwitchScenarioAfterDelay(ScenarioType scenario, float seconds);

    virtual void ScenarioA() {}
    virtual void ScenarioB() {}
    virtual void ScenarioC() {}
    virtual void ScenarioD() {}

    virtual void HandleButtonPress(const std::string& buttonName);
    virtual void HandleToggleChanged(const std::string& toggleName, bool value);
    virtual void HandleScenarioChanged(SnackbarState stateName) = 0;

    bool handlersRegistered() const { return registered_.has_value(); }

protected:
    // The scene controller class's events and the name the log lines give.
    virtual ARSceneEventLists& sceneEvents() const = 0;
    virtual const char* controllerName() const = 0;

    // The scene's controller; presses do nothing but their start without one.
    virtual ARSceneController* sceneController() const { return nullptr; }
    // A press of one of the scene controller's controls that is the scene's own.
    virtual void OnButtonPress(ARControl /*button*/) {}
    virtual void OnToggleChanged(ARControl /*toggle*/, bool /*value*/) {}

    // Back: from A to the home menu, from any other scenario to A.
    void GoBack();
    // A second after a story was saved, A again (whatever happens meanwhile).
    void ReturnToBrowsingSoon();
    // Save: sends the new anchor or place into the chosen story and says so;
    // browsing starts again once the server has it. A save that fails keeps
    // the curator's step, anchor and choice as they are.
    void SaveChosenStory(ARSceneController& s);
    void OnSaveAnswered(bool saved, const std::string& title);
    // After the message that a save failed.
    virtual void OnSaveFailed() {}

    // The common start of the press and message handlers.
    void AcknowledgePress(const std::string& name) const;
    void LogState(SnackbarState stateName) const;

    // The scene's per-frame work of the current scenario.
    virtual void UpdateScenario() {}

    // Enters A, then registers the handlers. Derived controllers that
    // override Start call this first.
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void RegisterHandlers();
    void UnregisterHandlers();
    struct Registration {
        ARSceneEventLists* lists;
        ButtonPressEvent::HandlerId button;
        ToggleChangeEvent::HandlerId toggle;
        ScenarioChangeEvent::HandlerId scenario;
    };
    std::optional<Registration> registered_;
};

}  // namespace vesk
