#pragma once
// The three class-wide events through which an AR scene controller reports
// to its scenario controller: a press of one of its buttons (by a fixed
// name), a change of one of its toggles (name and value), and a message
// state for the snackbar. Each controller class has its own three lists,
// shared by every instance of the class in one running app (they live in the
// app's engine, so two apps in one process share none):
//   class IndoorSceneController : public KGSceneController,
//                                 public ARSceneEvents<IndoorSceneController>
//
// An event with no live handler is not raised at all.
//
// The controls are named by ARControl, so a name no control has does not
// compile; the events carry the control's fixed name (ControlName).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ar_stories/class_event.h"
#include "platform/engine/engine.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {

// The buttons and toggles an AR scene controller reports.
enum class ARControl {
    HostButton,
    KGSettingButton,
    SaveKGButton,
    OkButton,
    BackButton,
    HotspotCloseButton,
    HotspotReadMoreButton,
    PlaceToggle,
    StoryToggle,
    CreateToggle,  // the plane toggle "PlaneToggle"
};

inline constexpr std::array<ARControl, 10> kARControls = {
    ARControl::HostButton,  ARControl::KGSettingButton,    ARControl::SaveKGButton,          ARControl::OkButton,
    ARControl::BackButton,  ARControl::HotspotCloseButton, ARControl::HotspotReadMoreButton, ARControl::PlaceToggle,
    ARControl::StoryToggle, ARControl::CreateToggle,
};

// The name a press of the control is reported and logged under.
constexpr const char* ControlName(ARControl control) {
    switch (control) {
        case ARControl::HostButton:
            return "HostButton";
        case ARControl::KGSettingButton:
            return "KGSettingButton";
        case ARControl::SaveKGButton:
            return "SaveKGButton";
        case ARControl::OkButton:
            return "OkButton";
        case ARControl::BackButton:
            return "BackButton";
        case ARControl::HotspotCloseButton:
            return "HotspotCloseButton";
        case ARControl::HotspotReadMoreButton:
            return "HotspotReadMoreButton";
        case ARControl::PlaceToggle:
            return "PlaceToggle";
        case ARControl::StoryToggle:
            return "StoryToggle";
        case ARControl::CreateToggle:
            return "CreateToggle";
    }
    return "";
}

// The control a reported name stands for; nothing for a name no control has.
inline std::optional<ARControl> ControlNamed(std::string_view name) {
    for (ARControl control : kARControls)
        if (name == ControlName(control)) return control;
    return std::nullopt;
}

using ButtonPressHandler = std::function<void(const std::string& buttonName)>;
using ToggleChangeHandler = std::function<void(const std::string& toggleName, bool value)>;
using ScenarioChangeHandler = std::function<void(SnackbarState stateName)>;

using ButtonPressEvent = ClassEvent<const std::string&>;
using ToggleChangeEvent = ClassEvent<const std::string&, bool>;
using ScenarioChangeEvent = ClassEvent<SnackbarState>;

// The three lists of one controller class.
struct ARSceneEventLists {
    ButtonPressEvent OnButtonPress;
    ToggleChangeEvent OnToggleChanged;
    ScenarioChangeEvent OnScenarioChanged;
};

// `Controller` is a component deriving from ARSceneEvents<Controller>.
template <typename Controller>
class ARSceneEvents {
public:
    // The lists of the controller class in the app of `engine`, made on first use.
    static ARSceneEventLists& Events(Engine& engine) {
        if (auto* lists = engine.services().Get<Store>()) return *lists;
        return engine.services().Set(std::make_unique<Store>());
    }

    void ButtonClicked(ARControl button) { ButtonClickedNamed(ControlName(button)); }
    void ToggleChanged(ARControl toggle, bool value) { ToggleChangedNamed(ControlName(toggle), value); }
    // A press reported by name from outside the scene's controls (a script):
    // a name no control has is acknowledged and changes nothing.
    void ButtonClickedNamed(const std::string& buttonName) {
        ARSceneEventLists& e = Events(self().engine());
        if (e.OnButtonPress.HasHandlers()) e.OnButtonPress.Invoke(buttonName);
    }
    void ToggleChangedNamed(const std::string& toggleName, bool value) {
        ARSceneEventLists& e = Events(self().engine());
        if (e.OnToggleChanged.HasHandlers()) e.OnToggleChanged.Invoke(toggleName, value);
    }
    void ScenarioChanged(SnackbarState stateName) {
        ARSceneEventLists& e = Events(self().engine());
        if (e.OnScenarioChanged.HasHandlers()) e.OnScenarioChanged.Invoke(stateName);
    }

private:
    struct Store : ARSceneEventLists {};  // one registry entry per controller class
    Controller& self() { return static_cast<Controller&>(*this); }
};

}  // namespace vesk
