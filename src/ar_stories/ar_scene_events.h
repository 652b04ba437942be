#pragma once
// The three class-wide events through which an AR scene controller reports
// to its scenario controller: a press of one of its buttons (by a fixed
// name), a change of one of its toggles (name and value), and a message
// state for the snackbar. Each controller class has its own three lists:
// `class IndoorSceneController : public ARSceneEvents<IndoorSceneController>`.
//
// An event with no live handler is not raised at all.
#include <string>

#include "ar_stories/class_event.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {

using ButtonPressHandler = std::function<void(const std::string& buttonName)>;
using ToggleChangeHandler = std::function<void(const std::string& toggleName, bool value)>;
using ScenarioChangeHandler = std::function<void(SnackbarState stateName)>;

using ButtonPressEvent = ClassEvent<const std::string&>;
using ToggleChangeEvent = ClassEvent<const std::string&, bool>;
using ScenarioChangeEvent = ClassEvent<SnackbarState>;

// The three lists of one controller class, for code that serves either scene.
struct ARSceneEventLists {
    ButtonPressEvent& OnButtonPress;
    ToggleChangeEvent& OnToggleChanged;
    ScenarioChangeEvent& OnScenarioChanged;
};

template <typename Controller>
class ARSceneEvents {
public:
    static inline ButtonPressEvent OnButtonPress;
    static inline ToggleChangeEvent OnToggleChanged;
    static inline ScenarioChangeEvent OnScenarioChanged;

    static ARSceneEventLists Lists() { return {OnButtonPress, OnToggleChanged, OnScenarioChanged}; }

    static void ButtonClicked(const std::string& buttonName) {
        if (OnButtonPress.HasHandlers()) OnButtonPress.Invoke(buttonName);
    }
    static void ToggleChanged(const std::string& toggleName, bool value) {
        if (OnToggleChanged.HasHandlers()) OnToggleChanged.Invoke(toggleName, value);
    }
    static void ScenarioChanged(SnackbarState stateName) {
        if (OnScenarioChanged.HasHandlers()) OnScenarioChanged.Invoke(stateName);
    }
};

}  // namespace vesk
