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
#include <memory>
#include <string>

#include "ar_stories/class_event.h"
#include "platform/engine/engine.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {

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

    void ButtonClicked(const std::string& buttonName) {
        ARSceneEventLists& e = Events(self().engine());
        if (e.OnButtonPress.HasHandlers()) e.OnButtonPress.Invoke(buttonName);
    }
    void ToggleChanged(const std::string& toggleName, bool value) {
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
