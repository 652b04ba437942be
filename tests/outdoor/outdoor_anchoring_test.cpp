// Giving a story a geographic place outdoors: the curator's whole flow from
// the tap on the floor to the story standing at its new place in the next
// pass, the geodesy round trip with its bound, the hosted anchor's turn, the
// 32-bit narrowing, the taps that place nothing, the iOS turn of the marker,
// and the saves that send nothing or send twice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "outdoor/geo_anchor.h"
#include "outdoor_scene_fixture.h"
#include "platform/ar/ar_earth_manager.h"
#include "platform/engine/text_format.h"
#include "platform/sim/sim_ar_world.h"

namespace vesk::test {
namespace {

using Anchoring = OutdoorSceneTest;

// Half the distance between two neighbouring 32-bit floats at `degrees`.
double HalfFloatStep(double degrees) {
    const float f = static_cast<float>(degrees);
    return (static_cast<double>(std::nextafter(f, 1e9f)) - static_cast<double>(f)) / 2;
}

// How far one degree of latitude and of longitude reach at a latitude, metres.
double MetresPerDegreeNorth(double latitude) {
    return 111132.954 - 559.822 * std::cos(2 * latitude * kDegToRad);
}
double MetresPerDegreeEast(double latitude) {
    return 111412.84 * std::cos(latitude * kDegToRad);
}

int StatesLogged(TestApp& app, const std::string& state) {
    return app.CountLogged(state + " state");
}

TEST_F(Anchoring, ACuratorGivesAStoryANewPlaceAndTheNextPassShowsItThere) {
    Open({StorySpec{.id = 7, .title = "Harbour Lighthouse"}});  // an indoor story so far
    WaitForStories();
    EXPECT_FALSE(Shown("HotspotObject0"));
    app.Run(0.6);  // the Earth tracks

    // B: planes shown, the overlay hidden.
    Tap("PlaneToggle");
    EXPECT_EQ(scenario->currentScenario, ScenarioType::B);
    EXPECT_EQ(Snackbar(), "Tap on a plane to create anchor.");
    EXPECT_FALSE(Shown("ARViewCanvas"));
    EXPECT_TRUE(outdoor->_planeVisibility);
    EXPECT_FALSE(Shown("PlusIcon"));

    // The tap on the floor ends in C within its own frame.
    const Vec3 hit{1, 0, 4};
    LookAt({0, 1.5f, 0}, hit);
    app.engine().input().SetFinger(0, ScreenOf(hit));
    app.Frames(1);
    EXPECT_EQ(scenario->currentScenario, ScenarioType::C);
    EXPECT_EQ(Snackbar(), "Move the anchor by dragging the move tool.");
    EXPECT_EQ(StatesLogged(app, "MovingAnchor"), 1);
    app.engine().input().ReleaseFinger(0);
    app.Frames(1);
    EXPECT_TRUE(Shown("HostButton"));
    EXPECT_FALSE(Shown("info_parent"));
    SceneObject& tool = app.Object("MoveTool");
    SceneObject& marker = app.Object("AnchorMarker");
    ExpectNear(tool.position(), hit, 1e-3f);
    EXPECT_EQ(marker.parent(), &tool);
    EXPECT_TRUE(Shown("PlaneToggle")) << "the create toggle can still be switched off";

    // The curator drags the tool half a metre right and forward (the drag itself is the move tool's).
    const Vec3 place{1.5f, 0, 4.5f};
    tool.setPosition(place);
    outdoor->Heading = 200;
    HostAndChoose("Harbour Lighthouse");
    EXPECT_EQ(scenario->currentScenario, ScenarioType::D);
    EXPECT_FALSE(Shown("MoveTool"));
    ASSERT_TRUE(Shown("AnchorMarker"));
    EXPECT_EQ(app.Object("AnchorMarker").parent(), nullptr);
    ExpectNear(app.Object("AnchorMarker").position(), place, 1e-3f);
    EXPECT_TRUE(Shown("SaveKGButton"));
    ASSERT_NE(outdoor->selectedNode, nullptr);
    EXPECT_EQ(outdoor->selectedNode->wid, "7");
    const GeospatialPose expected = outdoor->earthManager->Convert(Pose{place, HostedAnchorRotation(200)});
    EXPECT_EQ(outdoor->GeoAnchorLat, static_cast<float>(expected.latitude));
    EXPECT_EQ(outdoor->GeoAnchorLon, static_cast<float>(expected.longitude));
    EXPECT_EQ(outdoor->GeoAnchorAlt, expected.altitude);
    EXPECT_EQ(outdoor->GeoAnchorID,
              FormatGeoAnchorID(outdoor->GeoAnchorLat, outdoor->GeoAnchorLon, outdoor->GeoAnchorAlt));
    // The hosted anchor has its place and the turn of (180 - 200) degrees.
    ASSERT_NE(outdoor->_geoAnchor.get(), nullptr);
    app.Frames(1);
    const Vec3 forward = outdoor->_geoAnchor->gameObject().rotation() * Vec3(0, 0, 1);
    EXPECT_NEAR(forward.x, std::sin(-20 * kDegToRad), 1e-4f);
    EXPECT_NEAR(forward.z, std::cos(-20 * kDegToRad), 1e-4f);
    ExpectNear(outdoor->_geoAnchor->gameObject().position(), place, 0.25f);

    // Save: the story gets the place and the identifier, and A follows one second later.
    const double savedAt = app.now();
    Tap("SaveKGButton");
    ASSERT_TRUE(app.RunUntil([&] { return !Updates().empty(); }, 0.5)) << "sent at once";
    const auto updates = Updates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].path, "/api/stories/7");
    const Json data = ParseJson(updates[0].body).value_or(Json::object()).value("data", Json::object());
    EXPECT_EQ(data["latitude"], FormatRoundTrip(outdoor->GeoAnchorLat));
    EXPECT_EQ(data["longitude"], FormatRoundTrip(outdoor->GeoAnchorLon));
    EXPECT_EQ(data["altitude"], FormatRoundTrip(outdoor->GeoAnchorAlt));
    EXPECT_EQ(data["anchor_id"], outdoor->GeoAnchorID);
    EXPECT_EQ(data["object_transform"], Json::parse(R"([{"x":0,"y":0,"z":0}])"));
    EXPECT_FALSE(Shown("NodesToggleGroup"));
    EXPECT_TRUE(Shown("Minimap"));
    // The server's answer confirms it; A follows a second after that.
    ASSERT_TRUE(app.RunUntil([&] { return Snackbar().rfind("Saved to ", 0) == 0; }, 1));
    const double answeredAt = app.now();
    EXPECT_EQ(Snackbar(), KGSceneController::SavedText(outdoor->selectedNode->label));
    ASSERT_TRUE(app.RunUntil([&] { return scenario->currentScenario == ScenarioType::A; }, 2));
    EXPECT_NEAR(app.now() - answeredAt, 1.0, 0.05);
    EXPECT_LT(app.now() - savedAt, 1.5);

    WaitForStories();
    ASSERT_TRUE(Shown("HotspotObject0"));
    const Vec3 placed = app.Object("HotspotObject0").position();
    EXPECT_NEAR(placed.z, place.z, HalfFloatStep(expected.latitude) * MetresPerDegreeNorth(expected.latitude) + 1e-3);
    EXPECT_NEAR(placed.x, place.x, HalfFloatStep(expected.longitude) * MetresPerDegreeEast(expected.latitude) + 1e-3);
    EXPECT_NEAR(placed.y, place.y, 1e-3);
}

// A point hosted in the room and placed again from its stored texts lands
// where it was hosted, up to the 32-bit narrowing of latitude and longitude
// (half a float step: about 0.21 m north and 0.04 m east near 44 degrees
// north); the altitude comes back to the millimetre.
TEST_F(Anchoring, AHostedPointPlacedAgainLandsWhereItWasHostedUpToTheNarrowing) {
    world.heading = 0;  // world +Z north, +X east
    Open();
    app.Run(0.6);
    SceneObject& tool = app.scene().Instantiate(outdoor->moveToolTemplate, Vec3(0), Quat(1, 0, 0, 0));
    outdoor->_moveTool = &tool;
    double worstNorth = 0, worstEast = 0, worstUp = 0;
    const Vec3 points[] = {{0, 0, 0}, {1.5f, 0, 4.5f}, {-12.25f, 0.8f, 30}, {37, -2, -18.75f}, {0.03f, 0, 0.17f}};
    for (int i = 0; i < static_cast<int>(std::size(points)); ++i) {
        const Vec3 p = points[i];
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
        tool.setPosition(p);
        outdoor->HostGeospatialAnchor();
        auto node = std::make_shared<KGNode>();
        node->label = "Story";
        node->anchor_id = outdoor->GeoAnchorID;
        node->anchor_lat = FormatStoredCoordinate(outdoor->GeoAnchorLat);
        node->anchor_lon = FormatStoredCoordinate(outdoor->GeoAnchorLon);
        node->anchor_alt = FormatStoredCoordinate(outdoor->GeoAnchorAlt);
        outdoor->AddingAnchor(node, 10 + i);
        app.Frames(1);
        const Vec3 back = app.Object("HotspotObject" + std::to_string(10 + i)).position();
        const double lat = outdoor->GeoAnchorLat;
        const double boundNorth = HalfFloatStep(lat) * MetresPerDegreeNorth(lat) + 1e-3;
        const double boundEast = HalfFloatStep(outdoor->GeoAnchorLon) * MetresPerDegreeEast(lat) + 1e-3;
        EXPECT_LE(std::abs(back.z - p.z), boundNorth);
        EXPECT_LE(std::abs(back.x - p.x), boundEast);
        EXPECT_LE(std::abs(back.y - p.y), 1e-3);
        worstNorth = std::max(worstNorth, static_cast<double>(std::abs(back.z - p.z)));
        worstEast = std::max(worstEast, static_cast<double>(std::abs(back.x - p.x)));
        worstUp = std::max(worstUp, static_cast<double>(std::abs(back.y - p.y)));
    }
    EXPECT_NEAR(HalfFloatStep(kOriginLatitude) * MetresPerDegreeNorth(kOriginLatitude), 0.21, 0.01);
    std::printf("geodesy round trip: largest error %.3f m north, %.3f m east, %.4f m up\n", worstNorth, worstEast,
                worstUp);
}

TEST_F(Anchoring, TheHostedLatitudeIsTheNearestFloatInTheValueAndTheIdentifierWhileTheAltitudeKeeps64Bits) {
    world.latitude = 10.123456789;
    world.longitude = -3.25;
    world.altitude = 100.000000123;
    Open();
    app.Run(0.6);
    SceneObject& tool = app.scene().Instantiate(outdoor->moveToolTemplate, Vec3(0), Quat(1, 0, 0, 0));
    outdoor->_moveTool = &tool;
    outdoor->HostGeospatialAnchor();
    const GeospatialPose converted = outdoor->earthManager->Convert(Pose{Vec3(0), HostedAnchorRotation(0)});
    EXPECT_NEAR(converted.latitude, 10.123456789, 1e-9);
    EXPECT_EQ(outdoor->GeoAnchorLat, static_cast<float>(10.123456789));
    EXPECT_NEAR(outdoor->GeoAnchorLat, 10.12346, 5e-6);
    EXPECT_EQ(outdoor->GeoAnchorLon, -3.25f);
    EXPECT_EQ(outdoor->GeoAnchorAlt, converted.altitude);
    EXPECT_NE(outdoor->GeoAnchorAlt, static_cast<double>(static_cast<float>(converted.altitude)));
    EXPECT_EQ(outdoor->GeoAnchorID, "Lat10.123457Lon-3.25Alt" + FormatRoundTrip(converted.altitude));
    EXPECT_NE(outdoor->GeoAnchorID.find("Alt100.000000"), std::string::npos) << outdoor->GeoAnchorID;
}

// In B a tap places the move tool only when it begins this frame, off the
// controls, on a tracked plane.
TEST(AnchoringTaps, TapsThatPlaceNothingRaiseNothing) {
    struct Case {
        const char* name;
        Vec3 lookAt;
        std::function<Vec2(OutdoorSceneApp&)> where;
        bool moveFirst;  // the finger came down elsewhere a frame before
    } cases[] = {
        {"a feature point in the air",
         {0, 2.5f, 4},
         [](OutdoorSceneApp& t) {
             return t.ScreenOf({0, 2.5f, 4});
         },
         false},
        {"the sky",
         {0, 6, 4},
         [](OutdoorSceneApp& t) {
             return t.ScreenOf({0, 6, 4});
         },
         false},
        {"over the back button",
         {0, 0, 0.5f},
         [](OutdoorSceneApp& t) { return *PressPoint(t.app.engine(), "BackButton"); },
         false},
        {"a touch that began elsewhere",
         {0, 0, 4},
         [](OutdoorSceneApp& t) {
             return t.ScreenOf({0, 0, 4});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutdoorSceneApp t;
        t.world.featurePoints = {{0, 2.5f, 4}};
        t.Open();
        t.Tap("PlaneToggle");
        ASSERT_EQ(t.scenario->currentScenario, ScenarioType::B);
        t.LookAt({0, 1.5f, 0}, c.lookAt);
        Input& input = t.app.engine().input();
        if (c.moveFirst) {
            input.SetFinger(0, t.ScreenOf({0, 6, 4}));  // began on the sky
            t.app.Frames(1);
        }
        input.SetFinger(0, c.where(t));
        t.app.Frames(1);
        EXPECT_FALSE(t.Shown("MoveTool"));
        EXPECT_FALSE(t.Shown("AnchorMarker"));
        EXPECT_EQ(StatesLogged(t.app, "MovingAnchor"), 0);
        EXPECT_EQ(t.scenario->currentScenario, ScenarioType::B);
    }
}

// The iOS framework turns a plane hit its own way: there the marker takes
// the camera's heading instead; elsewhere the hit's own rotation.
TEST(AnchoringTaps, OnIOSTheMarkerTurnsWithTheCamerasHeading) {
    for (const RuntimePlatform platform : {RuntimePlatform::Phone, RuntimePlatform::IPhone}) {
        const bool ios = platform == RuntimePlatform::IPhone;
        SCOPED_TRACE(ios ? "iOS" : "Android");
        OutdoorSceneApp t;
        t.Open();
        t.app.engine().setRuntimePlatform(platform);
        const Vec3 hit{2, 0, 3};
        t.PlaceMoveToolAt(hit);
        ASSERT_TRUE(t.Shown("AnchorMarker"));
        const float cameraYaw = QuatToEuler(t.outdoor->arCamera()->gameObject().rotation()).y;
        ASSERT_GT(cameraYaw, 20.0f);
        const float markerYaw = QuatToEuler(t.app.Object("AnchorMarker").rotation()).y;
        if (ios) {
            EXPECT_NEAR(markerYaw, cameraYaw, 1e-3f);
        } else {
            EXPECT_GT(std::abs(markerYaw - cameraYaw), 1.0f);
            EXPECT_GT(std::abs(glm::dot(t.app.Object("AnchorMarker").rotation(), t.outdoor->hitPose.rotation)),
                      0.99999f);
        }
        EXPECT_EQ(t.app.Object("MoveTool").rotation(), Quat(1, 0, 0, 0)) << "the tool itself is never turned";
    }
}

TEST(AnchoringSave, NothingIsSentBeforeTheStoriesArriveOrWithoutAChosenStory) {
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "stories not received" : "no story chosen");
        OutdoorSceneApp t;
        t.Open({StorySpec{.id = 3, .title = "Clock Tower"}});
        t.WaitForStories();
        t.PlaceMoveToolAt({0, 0, 3});
        if (chosen) {
            t.HostAndChoose("Clock Tower");
            t.outdoor->storiesReceived = false;  // a restart came in between
            t.Tap("SaveKGButton");
        } else {
            t.Tap("HostButton");
            t.outdoor->ButtonClickedNamed("SaveKGButton");
        }
        t.app.Run(1.2);
        EXPECT_TRUE(t.Updates().empty());
        EXPECT_EQ(t.scenario->currentScenario, ScenarioType::A) << "the return to A still comes";
    }
}

TEST_F(Anchoring, SavingTwiceWithinASecondSendsTheSameContentTwiceAndEntersBrowsingTwice) {
    Open({StorySpec{.id = 3, .title = "Clock Tower"}});
    WaitForStories();
    app.Run(0.6);
    PlaceMoveToolAt({0, 0, 3});
    HostAndChoose("Clock Tower");
    Tap("SaveKGButton");
    app.Run(0.3);
    Tap("SaveKGButton");
    app.ClearRecords();
    app.Run(1.5);
    const auto updates = Updates();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].body, updates[1].body);
    EXPECT_EQ(app.CountLogged("Unknown scenario type"), 0);
    int entries = 0;
    for (const BusEvent& e : app.EventsOf("snackbar")) entries += e.text == "Localizing your device to set anchor.";
    EXPECT_EQ(entries, 2);
}

}  // namespace
}  // namespace vesk::test

namespace vesk::test {
namespace {

// The server refuses the save: the curator hears so, and the step with its
// place and choice stays; a second Save that goes through moves on.
TEST_F(Anchoring, AFailedSaveSaysSoAndKeepsTheCuratorsStep) {
    Open({StorySpec{.id = 7, .title = "Harbour Lighthouse"}});
    WaitForStories();
    app.Run(0.6);
    PlaceMoveToolAt({1, 0, 4});
    Tap("HostButton");
    // "Choose story" opens on the list of nearby stories.
    Tap("KGSettingButton");
    EXPECT_TRUE(Shown("NodesToggleGroup"));
    ASSERT_EQ(app.Object("NodesToggleGroup").childCount(), 1u);
    const auto corners = app.Object("NodesToggleGroup").children()[0]->GetComponent<RectTransform>()->ScreenCorners();
    TapScreen((corners[0] + corners[2]) * 0.5f);
    ASSERT_NE(outdoor->selectedNode, nullptr);
    ASSERT_EQ(scenario->currentScenario, ScenarioType::D);

    bool refuse = true;
    server.Route("/api/stories/*", [&](const RecordedRequest& r) {
        if (refuse && r.method == "PUT") return FixtureResponse::Status(500);
        return FixtureResponse::Json(R"({"data":{"id":7}})");
    });
    Tap("SaveKGButton");
    EXPECT_EQ(Snackbar(), KGSceneController::SavingText("Harbour Lighthouse"));
    ASSERT_TRUE(app.RunUntil([&] { return Snackbar() == KGSceneController::kNotSavedText; }, 15));
    app.Run(2);
    EXPECT_EQ(scenario->currentScenario, ScenarioType::D) << "nothing is lost";
    EXPECT_TRUE(Shown("AnchorMarker"));
    ASSERT_NE(outdoor->selectedNode, nullptr);
    EXPECT_TRUE(Shown("NodesToggleGroup"));

    refuse = false;
    Tap("SaveKGButton");
    ASSERT_TRUE(app.RunUntil([&] { return scenario->currentScenario == ScenarioType::A; }, 5));
    WaitForStories();
    EXPECT_EQ(Snackbar(), "Saved to Harbour Lighthouse. 1 story nearby — look around");
}

// A visitor deployment never shows the curator's plane toggle or its hint.
TEST_F(Anchoring, AVisitorDeploymentHidesTheCuratorTools) {
    app.engine().deployment().extra["hide_curator_tools"] = "true";
    Open({StorySpec{.id = 7, .title = "Harbour Lighthouse"}});
    WaitForStories();
    app.Frames(2);
    EXPECT_FALSE(Shown("PlaneToggle"));
    EXPECT_FALSE(Shown("PlusIcon"));
    EXPECT_FALSE(Shown("PlusIconText"));
}

}  // namespace
}  // namespace vesk::test
