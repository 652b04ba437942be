// The outdoor scene's localisation and placing: what the start shows and
// asks for, stories placed on geospatial anchors at their stored places (and
// every way a story is not placed), the accuracy readout, the faults of the
// Earth and of the location service, restart, a second story answer, the
// outdoor hotspot's play button, and the way in from Home.
#include <gtest/gtest.h>

#include "outdoor_scene_fixture.h"
#include "platform/ar/ar_earth_manager.h"
#include "platform/services/display.h"
#include "platform/services/services.h"
#include "platform/sim/sim_ar_world.h"
#include "platform/ui/ui_controls.h"
#include "story_view/story_detail_panel.h"

namespace vesk::test {
namespace {

using Outdoor = OutdoorSceneTest;

// The location queries of the stories request loop (related stories go to the same path).
std::size_t LocationQueries(HttpFixtureServer& server) {
    std::size_t n = 0;
    for (const RecordedRequest& r : server.RequestsTo("/api/stories"))
        n += r.query.find("latitude") != std::string::npos;
    return n;
}

std::vector<std::string> GeospatialAnchorsMade(TestApp& app) {
    std::vector<std::string> out;
    for (const BusEvent& e : app.EventsOf("anchor"))
        if (e.text.starts_with("geospatial created")) out.push_back(e.text);
    return out;
}

double CreatedAt(TestApp& app, const std::string& prefix) {
    for (const BusEvent& e : app.EventsOf("object"))
        if (e.text.starts_with("created " + prefix)) return e.time;
    return -1;
}

TEST_F(Outdoor, StartLocalisesShowsBrowsingAndAsksForTheStories) {
    Open({PlacedStory(1, 44.3912, 8.9805, 19)});
    EXPECT_EQ(Snackbar(), "Localizing your device to set anchor.");
    for (const char* name :
         {"SnackBarPanel", "ARViewCanvas", "PlaneToggle", "PlusIcon", "PlusIconText", "BackButton", "minimap_parent"})
        EXPECT_TRUE(Shown(name)) << name;
    for (const char* name : {"HostButton", "KGSettingButton", "KGSettingPanel", "SaveKGButton", "PlaceToggle",
                             "StoryToggle", "NodesToggleGroup", "info_parent", "InfoTab", "InfoPanel"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_EQ(scenario->currentScenario, ScenarioType::A);
    EXPECT_TRUE(scenario->handlersRegistered());
    EXPECT_EQ(Display(app.engine())->orientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(Display(app.engine())->targetFrameRate(), 60);
    EXPECT_EQ(app.engine().services().Get<IPreferences>()->GetInt("HasDisplayedGeospatialPrivacyPrompt"), 1);
    EXPECT_TRUE(app.Logged("Starting location service."));
    EXPECT_EQ(outdoor->extensions->geospatialMode(), GeospatialMode::Enabled);
    EXPECT_EQ(app.CountLogged("Geospatial sample switched to GeospatialMode.Enabled."), 1);

    // The Earth tracks half a second later: the readout of the default accuracies.
    app.Run(0.6);
    EXPECT_EQ(outdoor->earthTrackingState, TrackingState::Tracking);
    EXPECT_TRUE(Shown("InfoPanel"));
    EXPECT_EQ(Readout(), "Horizontal Accuracy: 1.500000m\nVertical Accuracy: 2.00m\nOrientation Yaw Accuracy: 5.0°");
    EXPECT_NEAR(outdoor->pose.latitude, kOriginLatitude, 1e-7);
    EXPECT_NEAR(outdoor->pose.altitude, kOriginAltitude + 1.5, 1e-3);  // the camera stands 1.5 m up

    WaitForStories();
    // "Processing data." gives way to what to do once the stories stand.
    bool processing = false;
    for (const BusEvent& e : app.EventsOf("snackbar")) processing = processing || e.text == "Processing data.";
    EXPECT_TRUE(processing);
    EXPECT_EQ(Snackbar(), "1 story nearby — look around");
    const auto queries = server.RequestsTo("/api/stories");
    ASSERT_FALSE(queries.empty());
    EXPECT_NE(queries[0].query.find("latitude"), std::string::npos) << queries[0].query;
    EXPECT_EQ(outdoor->nodeCount, 1);
}

// Every story gets a node and a list entry; only those with a geospatial
// identifier and three coordinates that read get an anchor, a hotspot named
// by their table index and a model, and one that is not placed never stops
// the ones after it.
TEST_F(Outdoor, OnlyStoriesWithAGeospatialIdentifierAndReadableCoordinatesArePlaced) {
    StorySpec unpublished = PlacedStory(10, 44.3912, 8.9805, 19);
    unpublished.published = false;
    StorySpec missing = PlacedStory(14, 10.5, 20.25, nullptr, "Lat10.5Lon20.25Alt");
    Open({unpublished,
          StorySpec{.id = 11,
                    .title = "Indoor story"},  // a cloud anchor "ua-11"
                                               // Reads as 100 degrees north: the framework makes no anchor there.
          PlacedStory(12, "1e2", 0, 0, "Lat1e2Lon0Alt0"), PlacedStory(13, 10.5, 20.25, 52.3), missing,
          PlacedStory(15, "", 20.25, 52.3, "Lat10.5Lon20.25Alt52.3"), PlacedStory(16, "10,5", "20,25", "52,3")});
    WaitForStories();
    app.Run(0.3);

    EXPECT_EQ(outdoor->nodeCount, 7);
    EXPECT_EQ(outdoor->NodeAt(0), nullptr);
    EXPECT_EQ(outdoor->NodesToggleGroup->childCount(), 6u) << "every published story is listed";
    const auto made = GeospatialAnchorsMade(app);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0].find("at 10.5000000 20.2500000 52.30"), std::string::npos) << made[0];
    ASSERT_EQ(app.scene().FindGameObjectsWithTag("hotspot").size(), 1u);
    SceneObject& hotspot = app.Object("HotspotObject3");
    ASSERT_NE(hotspot.parent(), nullptr);
    EXPECT_NE(hotspot.parent()->GetComponent<ARGeospatialAnchor>(), nullptr);
    // No heading: the anchor's rotation is the East-Up-North frame's.
    EXPECT_GT(std::abs(hotspot.parent()->rotation().w), 0.99999f);
    const double hotspotAt = CreatedAt(app, "HotspotObject3"), modelAt = CreatedAt(app, "BinocularsModel");
    ASSERT_GE(hotspotAt, 0);
    EXPECT_NEAR(modelAt - hotspotAt, 0.1, 0.02);
    ASSERT_EQ(outdoor->spawnedModels.size(), 1u);
    ExpectNear(outdoor->spawnedModels[0]->localScale, Vec3(0.1f), 1e-6f);
}

// A story placed near the origin lies where its place is in the room from
// the anchor's first update on; its model, made 0.1 m above the session
// origin, is brought there by the first drift check 4 s after it appeared,
// unless it is within a metre.
TEST_F(Outdoor, AStoryStandsAtItsPlaceInTheRoomAndItsModelFollowsAtTheFirstDriftCheck) {
    const double north5m = kOriginLatitude + 5.0 / 111132.0;
    Open({PlacedStory(1, north5m, kOriginLongitude, 20), PlacedStory(2, kOriginLatitude, kOriginLongitude, 18.5)});
    WaitForStories();
    const Vec3 far = WorldOf(static_cast<float>(north5m), static_cast<float>(kOriginLongitude), 20);
    const Vec3 near = WorldOf(static_cast<float>(kOriginLatitude), static_cast<float>(kOriginLongitude), 18.5);
    ExpectNear(far, {0, 1.5f, 5}, 0.25f);
    ExpectNear(app.Object("HotspotObject0").position(), far, 1e-3f);
    ExpectNear(app.Object("HotspotObject1").position(), near, 1e-3f);
    ASSERT_LT(glm::length(near - Vec3(0, 0.1f, 0)), 1.0f);

    // Each hotspot in view carries its story's title just above it on screen.
    app.Frames(1);
    ASSERT_TRUE(Shown("HotspotTitle_HotspotObject0"));
    SceneObject& title = app.Object("HotspotTitle_HotspotObject0");
    EXPECT_EQ(title.FindChild("HotspotTitleText")->GetComponent<Text>()->text(), outdoor->NodeAt(0)->label);
    const Vec2 hotspotOnScreen = ScreenOf(far);
    const Rect card = title.GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(card.x + card.width / 2, hotspotOnScreen.x, 1.0f);
    EXPECT_GT(card.y, hotspotOnScreen.y) << "above the hotspot";

    ASSERT_EQ(outdoor->spawnedModels.size(), 2u);
    SceneObject* farModel = outdoor->spawnedModels[0].get();
    SceneObject* nearModel = outdoor->spawnedModels[1].get();
    // Models stand beside their hotspots, not over them.
    const Vec3 spawned = KGSceneController::ModelPlaceFor({0, 0, 0}, 0.1f);
    ExpectNear(farModel->position(), spawned, 1e-4f);
    app.Run(3.5);
    ExpectNear(farModel->position(), spawned, 1e-4f);  // not before the first check
    app.Run(0.6);
    ExpectNear(farModel->position(), KGSceneController::ModelPlaceFor(far, 0), 1e-3f);
    ExpectNear(nearModel->position(), spawned, 1e-4f);  // within a metre: left where it is
}

TEST(OutdoorEarthFaults, NoGeospatialModeMeansNoReadoutAndNoAnchorButTheNodeListStillFills) {
    struct Case {
        const char* name;
        FeatureSupported support;
        std::optional<TrackingState> earth;
        bool modeSwitched, placed;
        const char* panel;  // the info panel's text; nullptr: the panel stays hidden
    } cases[] = {
        {"unsupported", FeatureSupported::Unsupported, std::nullopt, false, false, nullptr},
        {"unknown", FeatureSupported::Unknown, std::nullopt, false, false, nullptr},
        // The mode is on but the Earth never localises: nothing waits for it.
        {"never tracking", FeatureSupported::Supported, TrackingState::None, true, true, nullptr},
        // Found too roughly to place: the visitor is asked for a better view.
        {"limited", FeatureSupported::Supported, TrackingState::Limited, true, true,
         "Point your camera at buildings, stores, and signs near you."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutdoorSceneApp t;
        t.world.faults.geospatialSupport = c.support;
        t.world.faults.earthTracking = c.earth;
        t.Open({PlacedStory(1, 44.3912, 8.9805, 19)});
        t.WaitForStories();
        t.app.Run(1);
        EXPECT_EQ(t.app.Logged("Geospatial sample switched to GeospatialMode.Enabled."), c.modeSwitched);
        EXPECT_NE(t.outdoor->earthTrackingState, TrackingState::Tracking);
        EXPECT_EQ(t.Shown("InfoPanel"), c.panel != nullptr);
        EXPECT_EQ(t.Readout(), c.panel ? c.panel : "");
        EXPECT_EQ(t.outdoor->pose.latitude, 0);
        EXPECT_EQ(t.Shown("HotspotObject0"), c.placed);
        EXPECT_EQ(t.outdoor->NodesToggleGroup->childCount(), 1u);
        EXPECT_EQ(t.Snackbar(), "1 story nearby — look around") << "no message of its own";
    }
}

// A phone's AR session may start after the stories arrived: a story the
// Earth could not place then waits, and stands once the Earth tracks.
TEST_F(Outdoor, AStoryWhoseAnchorCouldNotBeMadeIsPlacedOnceTheEarthTracks) {
    world.faults.geospatialSupport = FeatureSupported::Unknown;
    Open({PlacedStory(1, 44.3912, 8.9805, 19)});
    WaitForStories();
    EXPECT_FALSE(Shown("HotspotObject0"));

    sim.world->mutableDesc().faults.geospatialSupport = FeatureSupported::Supported;
    app.Run(2);
    EXPECT_EQ(outdoor->extensions->geospatialMode(), GeospatialMode::Enabled);
    ASSERT_EQ(outdoor->earthTrackingState, TrackingState::Tracking);
    EXPECT_TRUE(Shown("HotspotObject0"));
    EXPECT_EQ(GeospatialAnchorsMade(app).size(), 1u);

    Tap("PlaneToggle");  // B
    Tap("PlaneToggle");  // A again: restart and a new answer, the story placed once more
    EXPECT_EQ(scenario->currentScenario, ScenarioType::A);
    WaitForStories();
    EXPECT_TRUE(Shown("HotspotObject0"));
    EXPECT_EQ(GeospatialAnchorsMade(app).size(), 2u);
}

// The Earth is sampled in A only, so the readout keeps A's last values while
// the curator creates; the geospatial check and the readout run in every scenario.
TEST_F(Outdoor, TheReadoutKeepsTheLastValuesOfBrowsingWhileCreating) {
    world.horizontalAccuracy = 1.5;
    world.verticalAccuracy = 2;
    world.yawAccuracy = 12.34;
    Open();
    app.Run(0.6);
    const std::string browsing =
        "Horizontal Accuracy: 1.500000m\nVertical Accuracy: 2.00m\nOrientation Yaw Accuracy: 12.3°";
    EXPECT_EQ(Readout(), browsing);

    Tap("PlaneToggle");
    ASSERT_EQ(scenario->currentScenario, ScenarioType::B);
    sim.world->mutableDesc().horizontalAccuracy = 9;
    app.Run(0.5);
    EXPECT_EQ(Readout(), browsing);
    EXPECT_EQ(outdoor->pose.horizontalAccuracy, 1.5);

    Tap("PlaneToggle");
    app.Frames(1);
    EXPECT_EQ(Readout(), "Horizontal Accuracy: 9.000000m\nVertical Accuracy: 2.00m\nOrientation Yaw Accuracy: 12.3°");
}

TEST(OutdoorLocation, ADisabledOrFailingServiceIsOnlyLoggedAndTheStoriesAreStillAskedFor) {
    struct Case {
        bool disabled, fails;
        LogLevel level;
        const char* line;
    } cases[] = {
        {true, false, LogLevel::Info, "Location service is disabled by the user."},
        {false, true, LogLevel::Warning, "Location service ended with Failed status."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        OutdoorSceneApp t;
        t.world.faults.locationDisabled = c.disabled;
        t.world.faults.locationFails = c.fails;
        t.Open({PlacedStory(1, 44.3912, 8.9805, 19)});
        t.WaitForStories();
        const auto line =
            std::find_if(t.app.logs().begin(), t.app.logs().end(), [&](const LogLine& l) { return l.text == c.line; });
        ASSERT_NE(line, t.app.logs().end());
        EXPECT_EQ(line->level, c.level);
        EXPECT_EQ(t.app.Logged("Starting location service."), !c.disabled);
        EXPECT_FALSE(t.server.RequestsTo("/api/stories").empty());
        EXPECT_TRUE(t.Shown("HotspotObject0"));
        EXPECT_EQ(t.Snackbar(), "1 story nearby — look around");
    }
}

// Back from the move step: the restart leaves no hotspot, model, marker or
// move tool, reports the story toggle it switched off, and with the create
// toggle still on enters A twice; of the two story answers that follow only
// the first is placed.
TEST_F(Outdoor, RestartLeavesNothingPlacedAndASecondAnswerIsNotPlacedAgain) {
    Open({PlacedStory(1, 44.3912, 8.9805, 19), PlacedStory(2, 44.3913, 8.9806, 19)});
    WaitForStories();
    ASSERT_EQ(app.scene().FindGameObjectsWithTag("hotspot").size(), 2u);
    PlaceMoveToolAt({0, 0, 3});
    ASSERT_EQ(scenario->currentScenario, ScenarioType::C);
    ASSERT_TRUE(Shown("MoveTool"));
    ASSERT_TRUE(Shown("AnchorMarker"));
    outdoor->controls.StoryToggle->GetComponent<Toggle>()->SetIsOnWithoutNotify(true);
    const std::size_t queries = LocationQueries(server);
    app.ClearRecords();

    Tap("BackButton");
    EXPECT_EQ(scenario->currentScenario, ScenarioType::A);
    EXPECT_TRUE(app.scene().FindGameObjectsWithTag("hotspot").empty());
    EXPECT_TRUE(outdoor->spawnedModels.empty());
    EXPECT_FALSE(Shown("MoveTool"));
    EXPECT_FALSE(Shown("AnchorMarker"));
    EXPECT_FALSE(outdoor->storiesReceived);
    EXPECT_EQ(app.CountLogged("StoryToggle Pressed in OutdoorAppController"), 1);
    EXPECT_EQ(app.CountLogged("CreateToggle Pressed in OutdoorAppController"), 1);
    int localizing = 0;
    for (const BusEvent& e : app.EventsOf("snackbar")) localizing += e.text == "Localizing your device to set anchor.";
    EXPECT_GE(localizing, 1);

    WaitForStories();
    app.Run(1);
    EXPECT_EQ(LocationQueries(server) - queries, 2u) << "both entries into A asked";
    EXPECT_EQ(HotspotsNamed("HotspotObject0"), 1);
    EXPECT_EQ(HotspotsNamed("HotspotObject1"), 1);
    EXPECT_EQ(outdoor->spawnedModels.size(), 2u);
}

// Outdoors, choosing a hotspot leaves the story tab's play button as the
// scene has it, with or without a video.
TEST_F(Outdoor, ChoosingAHotspotLeavesThePlayButtonAsItIs) {
    const double north4m = kOriginLatitude + 4.0 / 111132.0;
    StorySpec withVideo = PlacedStory(1, north4m, kOriginLongitude, 20);
    withVideo.videos = {"/uploads/clip.mp4"};
    Open({withVideo, PlacedStory(2, north4m, kOriginLongitude + 3.0 / 79500.0, 20)});
    WaitForStories();
    SceneObject& play = outdoor->storyTab->InfoTabPlayButton->gameObject();
    for (auto [hotspot, shown] : {std::pair{"HotspotObject1", true}, std::pair{"HotspotObject0", false}}) {
        SCOPED_TRACE(hotspot);
        play.SetActive(shown);
        LookAt({0, 1.5f, 0}, app.Object(hotspot).position());
        TapScreen(ScreenOf(app.Object(hotspot).position()));
        ASSERT_TRUE(Shown("info_parent"));
        EXPECT_EQ(app.TextOf("InfoParentTitle"), std::string("Story ") + (hotspot[13] == '0' ? "1" : "2"));
        EXPECT_EQ(play.activeSelf(), shown);
    }
}

TEST_F(Outdoor, HomeOpensTheOutdoorSceneAndBackLeadsHomeAgain) {
    InstallWorld();
    app.RegisterAppScenes();
    app.Load("Home");
    app.Press("SwitchToOutdoorScene");
    app.Frames(2);
    ASSERT_EQ(app.scene().name(), "Outdoor");
    outdoor = app.scene().FindObjectOfType<OutdoorSceneController>();
    ASSERT_NE(outdoor, nullptr);
    EXPECT_NE(app.scene().FindObjectOfType<OutdoorAppController>(), nullptr);
    EXPECT_FALSE(app.Maybe("Message"));  // not the placeholder
    Tap("BackButton");
    app.Frames(1);
    EXPECT_EQ(app.scene().name(), "Home");
}

}  // namespace
}  // namespace vesk::test
