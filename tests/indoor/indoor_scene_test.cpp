// The indoor scene's lifecycle and resolving: what the start shows and asks
// for, stories shown at their resolved cloud anchors, every way a resolve
// can end, the AR session check and the location start-up, restart, and the
// names under which presses reach the scenario controller.
#include <gtest/gtest.h>

#include <algorithm>

#include "indoor_scene_fixture.h"
#include "platform/ar/ar_plane_manager.h"
#include "platform/services/display.h"
#include "platform/sim/sim_ar_world.h"

namespace vesk::test {
namespace {

using Indoor = IndoorSceneTest;

TEST_F(Indoor, StartShowsBrowsingHidesTheCuratorsControlsAndAsksForTheStories) {
    Open({AnchoredStory(1, "ua-unknown")});
    for (const char* name : {"SnackBarPanel", "PlaneToggle", "PlusIcon", "PlusIconText", "AR Session Origin",
                             "minimap_parent", "BackButton"})
        EXPECT_TRUE(Shown(name)) << name;
    for (const char* name : {"OkButton", "HostButton", "KGSettingButton", "KGSettingPanel", "SaveKGButton",
                             "PlaceToggle", "StoryToggle", "NodesToggleGroup", "info_parent", "InfoTab"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_EQ(scenario->currentScenario, ScenarioType::A);
    EXPECT_TRUE(scenario->handlersRegistered());
    EXPECT_EQ(Display(app.engine())->orientation(), ScreenOrientation::Portrait);
    EXPECT_FALSE(Display(app.engine())->autorotation(ScreenOrientation::LandscapeLeft));
    EXPECT_EQ(Display(app.engine())->targetFrameRate(), 60);

    WaitForStories();
    const auto queries = server.RequestsTo("/api/stories");
    ASSERT_FALSE(queries.empty());
    EXPECT_NE(queries[0].query.find("latitude"), std::string::npos) << queries[0].query;
    EXPECT_EQ(indoor->nodeCount, 1);
}

TEST_F(Indoor, AResolvedStoryStandsAtItsOffsetFromTheAnchorWithItsModelATenthOfASecondLater) {
    // The anchor turned a quarter to the right: the offset is taken in its frame, z negated.
    const Pose anchor{{1, 0, 2}, EulerToQuat({0, 90, 0})};
    StorySpec hidden = AnchoredStory(1, "ua-hidden");
    hidden.published = "False";
    Open({hidden, AnchoredStory(2, "ua-turned", {1, 0.5f, 2})});
    HostedBefore("ua-turned", anchor);
    WaitForStories();
    ASSERT_TRUE(app.RunUntil([&] { return Shown("HotspotObject1"); }, 3));  // named by its table index
    app.Run(0.3);

    SceneObject& hotspot = app.Object("HotspotObject1");
    EXPECT_EQ(hotspot.tag(), "hotspot");
    ASSERT_NE(hotspot.parent(), nullptr);
    EXPECT_NE(hotspot.parent()->GetComponent<ARCloudAnchor>(), nullptr);
    ExpectNear(hotspot.position(), anchor.TransformPoint({1, 0.5f, -2}), 1e-4f);  // (-1, 0.5, 1)
    EXPECT_FALSE(Shown("HotspotObject0"));
    EXPECT_TRUE(indoor->NodeAt(1)->isResolved);
    EXPECT_FALSE(indoor->NodeAt(1)->isInResolvingProcess);

    double hotspotAt = -1, modelAt = -1;
    for (const BusEvent& e : app.EventsOf("object")) {
        if (e.text.starts_with("created HotspotObject1 at (-1.00, 0.50, 1.00)")) hotspotAt = e.time;
        // Beside the hotspot, not over it.
        if (e.text.starts_with("created BinocularsModel at (-0.70, 0.60, 1.00)")) modelAt = e.time;
    }
    ASSERT_GE(hotspotAt, 0);
    ASSERT_GE(modelAt, 0);
    EXPECT_NEAR(modelAt - hotspotAt, 0.1, 0.02);
    ASSERT_EQ(indoor->spawnedModels.size(), 1u);
    ExpectNear(indoor->spawnedModels[0]->localScale, Vec3(0.1f), 1e-6f);
}

// Resolve requests of one node over two seconds of scenario A, by the id it stores.
TEST(IndoorResolving, EveryEndOfAResolveButSuccessIsAskedAgainOnTheNextFrameOfAOnly) {
    struct Case {
        const char* name;
        std::string anchorId;
        std::optional<CloudAnchorState> fault;
        bool requested;  // a request reaches the cloud service at all
    } cases[] = {
        {"service error", "ua-1", CloudAnchorState::ErrorInternal, true},
        {"unknown identifier", "ua-never-hosted", std::nullopt, true},
        {"geospatial identifier", "Lat44.3911Lon8.9815Alt9", std::nullopt, true},
        {"empty identifier", "", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndoorSceneApp fresh;
        fresh.world.faults.resolveError = c.fault;
        fresh.Open({AnchoredStory(1, c.anchorId)});
        if (c.fault) fresh.HostedBefore(c.anchorId, {});
        fresh.WaitForStories();
        fresh.app.ClearRecords();
        fresh.app.Run(2);
        std::vector<double> asked, failed;
        for (const BusEvent& e : fresh.app.EventsOf("anchor")) {
            if (e.text.starts_with("cloud resolving")) asked.push_back(e.time);
            if (e.text.starts_with("cloud failed")) failed.push_back(e.time);
        }
        EXPECT_FALSE(fresh.Shown("HotspotObject0"));
        EXPECT_FALSE(fresh.indoor->NodeAt(0)->isResolved);
        if (!c.requested) {
            EXPECT_TRUE(asked.empty());
            EXPECT_FALSE(fresh.indoor->NodeAt(0)->isInResolvingProcess);
            continue;
        }
        // 0.25 s a try: the next request one frame after each failure, none sooner.
        ASSERT_GE(failed.size(), 5u);
        for (double f : failed) {
            auto next = std::upper_bound(asked.begin(), asked.end(), f);
            if (next != asked.end()) {
                EXPECT_NEAR(*next - f, TestApp::kStep, 1e-6) << f;
            }
        }

        // In B the node keeps its state: no new request.
        fresh.Tap("PlaneToggle");
        fresh.app.Run(0.5);
        fresh.app.ClearRecords();
        fresh.app.Run(1);
        int requests = 0;
        for (const BusEvent& e : fresh.app.EventsOf("anchor")) requests += e.text.starts_with("cloud resolving");
        EXPECT_EQ(requests, 0);
    }
}

TEST(IndoorSession, CheckedOneSecondAfterTheStartAndAnUnusableOneReportedOnce) {
    struct Case {
        ARSessionState state;
        bool error;
    } cases[] = {
        {ARSessionState::None, true},
        {ARSessionState::Unsupported, true},
        {ARSessionState::CheckingAvailability, true},
        {ARSessionState::NeedsInstall, true},
        {ARSessionState::Installing, true},
        {ARSessionState::Ready, false},
        {ARSessionState::SessionInitializing, false},
        {ARSessionState::SessionTracking, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.state));
        // The table's text with the state's name in its placeholder.
        std::string message = SnackbarText(SnackbarState::ARCoreErr);
        message.replace(message.find("{0}"), 3, ToString(c.state));
        IndoorSceneApp fresh;
        fresh.world.faults.sessionState = c.state;
        fresh.Open();
        fresh.app.Run(0.9);
        EXPECT_EQ(fresh.app.CountLogged("ARCoreErr state"), 0);
        fresh.app.Run(3);
        EXPECT_EQ(fresh.app.CountLogged("ARCoreErr state"), c.error ? 1 : 0);
        int shown = 0;
        for (const BusEvent& e : fresh.app.EventsOf("snackbar")) shown += e.text == message;
        EXPECT_EQ(shown, c.error ? 1 : 0);
        EXPECT_EQ(fresh.scenario->currentScenario, ScenarioType::A);
    }
}

TEST(IndoorLocation, SwitchedOffShowsGPSErrAndAServiceThatFailsIsStoppedQuietly) {
    const std::string gpsErr = SnackbarText(SnackbarState::GPSErr);
    for (bool disabled : {true, false}) {
        SCOPED_TRACE(disabled ? "switched off" : "fails to start");
        IndoorSceneApp fresh;
        fresh.world.faults.locationDisabled = disabled;
        fresh.world.faults.locationFails = !disabled;
        fresh.Open();
        fresh.app.Run(1);
        bool shown = false;
        for (const BusEvent& e : fresh.app.EventsOf("snackbar")) shown |= e.text == gpsErr;
        EXPECT_EQ(shown, disabled);
        EXPECT_EQ(Location(fresh.app.engine()).status(), LocationServiceStatus::Stopped);
        // The story query still goes out, with whatever position the service reports.
        EXPECT_TRUE(fresh.app.RunUntil([&] { return !fresh.server.RequestsTo("/api/stories").empty(); }, 5));
    }
}

TEST_F(Indoor, BackInACurationRestartsEverythingAndBackInBrowsingLeavesForHome) {
    Open({AnchoredStory(1, "ua-1", {0, 0, -1})});
    HostedBefore("ua-1", {{0, 0, 2}, Quat(1, 0, 0, 0)});
    WaitForStories();
    ASSERT_TRUE(app.RunUntil([&] { return indoor->spawnedModels.size() == 1; }, 3));
    PlaceAnchorAt({1, 0, 2});
    ASSERT_TRUE(Shown("AnchorMarker"));
    ASSERT_TRUE(Shown("MapQualityIndicator"));
    const std::size_t queries = server.RequestsTo("/api/stories").size();

    Tap("BackButton");
    EXPECT_EQ(scenario->currentScenario, ScenarioType::A);
    EXPECT_FALSE(indoor->storiesReceived);
    app.Frames(1);
    EXPECT_TRUE(app.scene().FindGameObjectsWithTag("hotspot").empty());
    EXPECT_TRUE(indoor->spawnedModels.empty());
    EXPECT_FALSE(app.scene().FindIncludingInactive("AnchorMarker"));
    EXPECT_FALSE(app.scene().FindIncludingInactive("MapQualityIndicator"));
    EXPECT_FALSE(indoor->_anchor);
    EXPECT_FALSE(indoor->fineQuality);
    EXPECT_TRUE(Shown("PlaneToggle"));

    // The stories come again and the story is resolved afresh.
    ASSERT_TRUE(app.RunUntil([&] { return Shown("HotspotObject0"); }, 8));
    EXPECT_GT(server.RequestsTo("/api/stories").size(), queries);

    Tap("BackButton");
    app.Frames(2);
    EXPECT_EQ(app.scene().name(), "Home");
}

TEST_F(Indoor, HomeOpensTheIndoorSceneAndBackLeadsHomeAgain) {
    sim = InstallSimAR(app.engine(), world);
    app.RegisterAppScenes();
    app.Load("Home");
    app.Press("SwitchToIndoorScene");
    app.Frames(2);
    ASSERT_EQ(app.scene().name(), "Indoor");
    EXPECT_NE(app.scene().FindObjectOfType<IndoorSceneController>(), nullptr);
    EXPECT_NE(app.scene().FindObjectOfType<IndoorAppController>(), nullptr);
    EXPECT_FALSE(app.Maybe("Message"));  // not the placeholder
    indoor = app.scene().FindObjectOfType<IndoorSceneController>();
    Tap("BackButton");
    app.Frames(1);
    EXPECT_EQ(app.scene().name(), "Home");
}

// The plane toggle enters B from any scenario; switching it off keeps the
// scenario; Back from B (or C, D) enters A with a full restart.
TEST_F(Indoor, ThePlaneToggleEntersCreationAndOnlyBackLeavesIt) {
    Open();
    WaitForStories();
    struct Step {
        const char* tap;
        ScenarioType after;
        bool planes;  // detection on, planes drawn
    } steps[] = {
        {"PlaneToggle", ScenarioType::B, true}, {"PlaneToggle", ScenarioType::B, false},
        {"PlaneToggle", ScenarioType::B, true}, {"BackButton", ScenarioType::A, false},
        {"PlaneToggle", ScenarioType::B, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tap);
        Tap(step.tap);
        app.Frames(2);
        if (step.after == ScenarioType::A) WaitForStories();  // fetched again
        EXPECT_EQ(scenario->currentScenario, step.after);
        EXPECT_EQ(indoor->planeManager->enabled(), step.planes);
        for (ARPlane* plane : indoor->planeManager->trackables()) EXPECT_EQ(plane->visualVisible(), step.planes);
        EXPECT_EQ(Shown("PlusIcon"), !step.planes);
        if (step.planes) {
            EXPECT_EQ(Snackbar(), SnackbarText(SnackbarState::CreatingAnchor));
        }
    }
    EXPECT_FALSE(indoor->planeManager->trackables().empty());
}

// The hint asks to show the planes: it goes when the anchor is placed and the
// toggle is hidden, through hosting and saving, and comes back with the toggle.
TEST_F(Indoor, ThePlaneToggleHintGoesAndComesBackWithTheToggle) {
    Open();
    WaitForStories();
    EXPECT_TRUE(Shown("PlusIcon"));
    EXPECT_TRUE(Shown("PlusIconText"));
    PlaceAnchorAt({0, 0, 2});
    ASSERT_TRUE(Shown("AnchorMarker"));
    app.Frames(1);
    EXPECT_FALSE(Shown("PlaneToggle"));
    EXPECT_FALSE(Shown("PlusIcon"));
    EXPECT_FALSE(Shown("PlusIconText"));
    ReachQualityThreshold();
    HostAndWait();
    EXPECT_FALSE(Shown("PlusIconText")) << "moving the anchor";
    EXPECT_EQ(app.CountLogged("CreatingAnchor state"), 1) << "asked for the tap once, before it";

    Tap("BackButton");
    app.Frames(1);
    EXPECT_TRUE(Shown("PlaneToggle"));
    EXPECT_TRUE(Shown("PlusIcon"));
    EXPECT_TRUE(Shown("PlusIconText"));
}

TEST_F(Indoor, PlaneDisplayOffWithTheHintInAHiddenPanelStillAsksForATap) {
    Open();
    app.Run(0.5);
    SceneObject& hidden = app.scene().CreateObject("HiddenPanel", &app.Object("Canvas"));
    hidden.SetActive(false);
    indoor->controls.PlusIcon->SetParent(&hidden, false);
    app.ClearRecords();
    indoor->OnPlaneToggled(false);
    EXPECT_EQ(app.CountLogged("CreatingAnchor state"), 1);
}

// Every control the scene controller reports, tapped where a user finds it
// (shown alone, so nothing covers it): the name the scenario controller
// hears, and a 10 ms vibration for each, whatever the name.
TEST_F(Indoor, EveryPressReachesTheScenarioControllerUnderItsNameAndVibrates) {
    Open();
    app.Run(0.5);
    struct Case {
        const char* control;
        const char* reported;
        std::vector<const char*> show;  // what must be on screen for it
    } cases[] = {
        {"PlaneToggle", "CreateToggle", {}},
        {"PlaneToggle", "CreateToggle", {}},  // and off again
        {"HostButton", "HostButton", {"HostButton"}},
        {"KGSettingButton", "KGSettingButton", {"KGSettingButton"}},
        {"PlaceToggle", "PlaceToggle", {"KGSettingPanel", "PlaceToggle"}},
        {"StoryToggle", "StoryToggle", {"KGSettingPanel", "StoryToggle"}},
        {"HotspotReadMoreButton", "HotspotReadMoreButton", {"info_parent"}},
        {"HotspotCloseButton", "HotspotCloseButton", {"info_parent"}},
        {"OkButton", "OkButton", {"OkButton"}},
        {"SaveKGButton", "SaveKGButton", {"SaveKGButton"}},
        {"BackButton", "BackButton", {}},  // in D: back to A
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        indoor->ButtonsVisibility(false);
        IndoorSceneController::SetVisibility(indoor->inf, false);
        if (indoor->storyTab) indoor->storyTab->HidePanel();
        for (const char* name : c.show)
            IndoorSceneController::SetVisibility(app.scene().FindIncludingInactive(name), true);
        const int before = app.CountLogged(std::string(c.reported) + " Pressed in IndoorAppController");
        const std::size_t vibrations = app.EventsOf("vibrate").size();
        Tap(c.control);
        EXPECT_EQ(app.CountLogged(std::string(c.reported) + " Pressed in IndoorAppController"), before + 1);
        EXPECT_GE(app.EventsOf("vibrate").size(), vibrations + 1);
        EXPECT_EQ(app.EventsOf("vibrate").back().text, "10");
    }
    // A name the scenario controller does not know: logged and felt, nothing else.
    const ScenarioType before = scenario->currentScenario;
    const std::size_t vibrations = app.EventsOf("vibrate").size();
    indoor->ButtonClickedNamed("Unheard");
    EXPECT_TRUE(app.Logged("Unheard Pressed in IndoorAppController"));
    EXPECT_EQ(app.EventsOf("vibrate").size(), vibrations + 1);
    EXPECT_EQ(scenario->currentScenario, before);
}

}  // namespace
}  // namespace vesk::test
