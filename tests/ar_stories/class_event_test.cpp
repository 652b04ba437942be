// Class-wide events: handlers removed by id, owners that are gone no longer
// count (so an event whose handlers all died is not raised), nested raises,
// and one set of lists per controller class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ar_stories/ar_scene_events.h"

namespace vesk {
namespace {

TEST(ClassEvent, RemovedAndOrphanedHandlersNeitherRunNorCount) {
    ClassEvent<int> event;
    std::vector<std::string> calls;
    auto owner = std::make_shared<int>(0);
    const auto first = event.Add([&](int v) { calls.push_back("first " + std::to_string(v)); });
    event.Add(owner, [&](int v) { calls.push_back("owned " + std::to_string(v)); });
    EXPECT_EQ(event.HandlerCount(), 2u);

    event.Invoke(1);
    EXPECT_TRUE(event.Remove(first));
    EXPECT_FALSE(event.Remove(first));  // already gone
    event.Invoke(2);
    owner.reset();
    EXPECT_FALSE(event.HasHandlers());
    event.Invoke(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "owned 1", "owned 2"}));
}

TEST(ClassEvent, HandlersMayRaiseAgainAndRemoveOthersDuringARaise) {
    ClassEvent<int> event;
    std::vector<int> seen;
    ClassEvent<int>::HandlerId second = 0;
    event.Add([&](int v) {
        seen.push_back(v);
        if (v == 1) event.Invoke(2);  // a handler calling back into its source
        event.Remove(second);
    });
    second = event.Add([&](int v) { seen.push_back(100 + v); });
    event.Invoke(1);
    // The nested raise reached only the first handler: it removed the second before.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(event.HandlerCount(), 1u);
}

struct ControllerOne : ARSceneEvents<ControllerOne> {};
struct ControllerTwo : ARSceneEvents<ControllerTwo> {};

TEST(ARSceneEvents, EachControllerClassHasItsOwnListsAndRaisesOnlyWithLiveHandlers) {
    std::vector<std::string> calls;
    auto owner = std::make_shared<int>(0);
    const auto b = ControllerOne::OnButtonPress.Add(owner, [&](const std::string& n) { calls.push_back("one " + n); });
    const auto t = ControllerOne::OnToggleChanged.Add(
        owner, [&](const std::string& n, bool v) { calls.push_back(n + (v ? " on" : " off")); });
    const auto s = ControllerOne::OnScenarioChanged.Add(
        owner, [&](SnackbarState st) { calls.push_back("state " + std::to_string(static_cast<int>(st))); });

    ControllerOne::ButtonClicked("HostButton");
    ControllerTwo::ButtonClicked("HostButton");  // no handler of its own: nothing
    ControllerOne::ToggleChanged("CreateToggle", true);
    ControllerOne::ScenarioChanged(SnackbarState::CameraFar);
    owner.reset();
    ControllerOne::ButtonClicked("OkButton");
    EXPECT_EQ(calls, (std::vector<std::string>{"one HostButton", "CreateToggle on", "state 18"}));
    EXPECT_FALSE(ControllerOne::OnButtonPress.HasHandlers());
    ControllerOne::OnButtonPress.Remove(b);
    ControllerOne::OnToggleChanged.Remove(t);
    ControllerOne::OnScenarioChanged.Remove(s);
}

}  // namespace
}  // namespace vesk
