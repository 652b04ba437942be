// Class-wide events: handlers removed by id, owners that are gone no longer
// count (so an event whose handlers all died is not raised), nested raises,
// and one set of lists per controller class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ar_stories/ar_scene_events.h"
#include "platform/engine/scene_object.h"
#include "support/test_app.h"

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

struct ControllerOne : Component, ARSceneEvents<ControllerOne> {};
struct ControllerTwo : Component, ARSceneEvents<ControllerTwo> {};

TEST(ARSceneEvents, EachControllerClassOfEachAppHasItsOwnListsRaisedOnlyWithLiveHandlers) {
    test::TestApp app;
    ControllerOne* one = nullptr;
    ControllerOne* another = nullptr;
    ControllerTwo* two = nullptr;
    app.engine().scenes().Register("S", [&](Scene& s) {
        one = &s.CreateObject("One").AddComponent<ControllerOne>();
        another = &s.CreateObject("Another").AddComponent<ControllerOne>();
        two = &s.CreateObject("Two").AddComponent<ControllerTwo>();
    });
    app.Load("S");
    std::vector<std::string> calls;
    auto owner = std::make_shared<int>(0);
    ARSceneEventLists& lists = ControllerOne::Events(app.engine());
    lists.OnButtonPress.Add(owner, [&](const std::string& n) { calls.push_back("one " + n); });
    lists.OnToggleChanged.Add(owner, [&](const std::string& n, bool v) { calls.push_back(n + (v ? " on" : " off")); });
    lists.OnScenarioChanged.Add(
        owner, [&](SnackbarState st) { calls.push_back("state " + std::to_string(static_cast<int>(st))); });

    one->ButtonClickedNamed("HostButton");
    another->ButtonClickedNamed("OkButton");  // class-wide: the same lists
    two->ButtonClickedNamed("HostButton");    // no handler of its own: nothing
    one->ToggleChangedNamed("CreateToggle", true);
    one->ScenarioChanged(SnackbarState::CameraFar);
    {
        test::TestApp other;  // another app in the same process shares none of it
        EXPECT_FALSE(ControllerOne::Events(other.engine()).OnButtonPress.HasHandlers());
    }
    owner.reset();
    one->ButtonClickedNamed("BackButton");
    EXPECT_EQ(calls, (std::vector<std::string>{"one HostButton", "one OkButton", "CreateToggle on", "state 18"}));
    EXPECT_FALSE(lists.OnButtonPress.HasHandlers());
}

}  // namespace
}  // namespace vesk
