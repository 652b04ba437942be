// Hosting a new cloud anchor in the indoor scene: the tap that places the
// local anchor, the guidance around it, hosting, the move tool, Ok, and the
// save into a story, with the stored offset's round trip through a later
// resolve; and each way the curator's steps can fail.
#include <gtest/gtest.h>

#include <fstream>

#include "ar_stories/drag_axis.h"
#include "ar_stories/minimap.h"
#include "indoor_scene_fixture.h"
#include "platform/engine/render_components.h"
#include "platform/engine/text_format.h"
#include "platform/sim/sim_ar_world.h"
#include "shell/snackbar_state_name.h"

namespace vesk::test {
namespace {

class Hosting : public IndoorSceneTest {
protected:
    void SetUp() override {
        Open({AnchoredStory(7, "ua-old")});
        WaitForStories();
    }
    std::string HostedId() {
        for (const BusEvent& e : app.EventsOf("anchor"))
            if (e.text.starts_with("cloud hosted ")) return e.text.substr(13, e.text.find(' ', 13) - 13);
        return "";
    }
    // From Ok to the save: the story list's first node chosen.
    void ChooseTheStoryAndSave() {
        Tap("KGSettingButton");
        Tap("PlaceToggle");
        Tap("NodeToggle");
        const std::size_t sent = Updates().size();
        Tap("SaveKGButton");
        ASSERT_TRUE(app.RunUntil([&] { return Updates().size() > sent; }, 2)) << "nothing sent";
    }
    Json UpdateBody(std::size_t k = 0) {
        auto updates = Updates();
        EXPECT_GT(updates.size(), k);
        if (updates.size() <= k) return Json::object();
        return ParseJson(updates[k].body).value_or(Json::object());
    }
};

TEST_F(Hosting, GuidanceTakesTheFirstRowThatHoldsEveryFrameUntilTheThresholdThenStops) {
    const Vec3 anchor{0, 0, 2};
    PlaceAnchorAt(anchor);
    ASSERT_TRUE(indoor->_anchor);
    EXPECT_EQ(indoor->_qualityIndicator->Radius, 0.2f);
    struct Case {
        const char* name;
        Vec3 camera;
        float yaw, pitch;  // looking at the anchor
        SnackbarState state;
    } cases[] = {
        {"0.29 m: too close", anchor + Vec3(0, 0, -0.29f), 0, 0, SnackbarState::CameraClose},
        {"0.31 m level", anchor + Vec3(0, 0, -0.31f), 0, 0, SnackbarState::CameraAllSides},
        {"0.31 m straight above", anchor + Vec3(0, 0.31f, -0.001f), 0, 89.9f, SnackbarState::CameraTop},
        {"10.5 m: too far", anchor + Vec3(0, 0, -10.5f), 0, 0, SnackbarState::CameraFar},
        {"2 m, from the side", anchor + Vec3(-2, 1, 0), 90, 26.6f, SnackbarState::CameraAllSides},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraAt(c.camera, c.yaw, c.pitch);
        app.ClearRecords();
        app.Frames(3);
        // Raised anew every frame.
        EXPECT_EQ(StatesLogged(), (std::vector<std::string>(3, SnackbarStateName(c.state))));
        EXPECT_EQ(Snackbar(), SnackbarText(c.state));
    }
    EXPECT_FALSE(Shown("HostButton"));

    ReachQualityThreshold();
    app.ClearRecords();
    CameraAt(anchor + Vec3(0, 0, -0.29f), 0, 0);  // too close, but guidance is over
    app.Run(1);
    EXPECT_TRUE(StatesLogged().empty());
    EXPECT_TRUE(indoor->fineQuality);
    EXPECT_TRUE(Shown("HostButton"));
    EXPECT_EQ(Snackbar(), SnackbarText(SnackbarState::HostingCloudAnchor));
}

TEST_F(Hosting, ThresholdReachedIsAnnouncedOnceAndShowsTheHostButton) {
    PlaceAnchorAt({0, 0, 2});
    app.ClearRecords();
    ReachQualityThreshold();
    app.Run(0.5);
    EXPECT_EQ(StatesLogged(), (std::vector<std::string>{"HostingCloudAnchor"}));
    EXPECT_TRUE(Shown("HostButton"));
    EXPECT_FALSE(Shown("PlaneToggle"));  // hidden since the anchor's instruction
}

// The marker at (2, 0, 3) without a turn, Ok with the move tool at (2.5, 0, 4):
// the story receives the object transform (-1, 0, -0.5).
TEST_F(Hosting, WorkedExampleFromTapToSaveAndBackToBrowsing) {
    PlaceAnchorAt({2, 0, 3});
    EXPECT_EQ(app.EventsOf("snackbar").at(app.EventsOf("snackbar").size() - 2).text,
              SnackbarText(SnackbarState::CloudAnchorHostingInstruction));  // then the guidance
    ReachQualityThreshold();
    HostAndWait();
    const std::string hosted = HostedId();
    ASSERT_FALSE(hosted.empty());
    EXPECT_EQ(indoor->AnchorID, hosted);
    EXPECT_EQ(Snackbar(), SnackbarText(SnackbarState::MovingAnchor));
    EXPECT_FALSE(Shown("HostButton"));

    // The move tool carries the marker, whose ring shows and whose own mesh is hidden.
    SceneObject& tool = app.Object("MoveTool");
    SceneObject& marker = app.Object("AnchorMarker");
    ExpectNear(tool.position(), {2, 0, 3}, 1e-4f);
    EXPECT_EQ(marker.parent(), &tool);
    EXPECT_TRUE(marker.GetChild(0).activeSelf());
    EXPECT_FALSE(marker.GetComponent<MeshRenderer>()->enabled());
    tool.setPosition({2.5f, 0, 4});
    app.Frames(1);
    ExpectNear(marker.position(), {2.5f, 0, 4}, 1e-4f);

    Tap("OkButton");
    EXPECT_EQ(scenario->currentScenario, ScenarioType::D);
    EXPECT_FALSE(Shown("MoveTool"));
    EXPECT_EQ(app.Object("AnchorMarker").parent(), nullptr);
    EXPECT_FALSE(Shown("SnackBarPanel"));
    EXPECT_FALSE(Shown("OkButton"));
    ChooseTheStoryAndSave();

    ASSERT_EQ(Updates().size(), 1u);
    const Json body = UpdateBody();
    EXPECT_EQ(Updates()[0].path, "/api/stories/7");
    const Json& data = body["data"];
    EXPECT_EQ(data["anchor_id"], hosted);
    const LocationInfo where = Location(app.engine()).lastData();
    EXPECT_EQ(data["latitude"], FormatGeneral(where.latitude));
    EXPECT_EQ(data["longitude"], FormatGeneral(where.longitude));
    EXPECT_EQ(data["altitude"], FormatGeneral(static_cast<float>(where.altitude)));
    const Json& t = data["object_transform"][0];
    EXPECT_NEAR(t["x"].get<double>(), -1, 1e-5);
    EXPECT_NEAR(t["y"].get<double>(), 0, 1e-5);
    EXPECT_NEAR(t["z"].get<double>(), -0.5, 1e-5);

    // A second save sends the same again; D holds for a second, then browsing.
    Tap("SaveKGButton");
    ASSERT_TRUE(app.RunUntil([&] { return Updates().size() == 2; }, 2));
    EXPECT_EQ(Updates()[1].body, Updates()[0].body);
    app.Run(0.8);
    EXPECT_EQ(scenario->currentScenario, ScenarioType::D);
    app.Run(0.3);
    EXPECT_EQ(scenario->currentScenario, ScenarioType::A);
    EXPECT_FALSE(app.scene().FindIncludingInactive("AnchorMarker"));
    // The minimap kept going through B and D, and now shows the story resolved at its new place.
    ASSERT_TRUE(app.RunUntil([&] { return Shown("HotspotObject0"); }, 5));
    // p = (0.5, 0, 1) from the marker reappears at (-p.z, p.y, p.x) from the anchor.
    ExpectNear(app.Object("HotspotObject0").position(), {1, 0, 3.5f}, 1e-4f);
    app.Run(4.1);
    EXPECT_EQ(app.scene().FindObjectOfType<Minimap>()->position_dots.size(), 1u);
}

// A point p saved in the marker's frame reappears at (-p.z, p.y, p.x) from the
// resolved anchor: on a wall, whose anchor is turned, and in a later run.
TEST(HostingRoundTrip, APointSavedOnATurnedAnchorReappearsAtMinusZYXInALaterRun) {
    std::string store;
    Pose marker;
    Vec3 p{0};
    std::string stored;
    {
        IndoorSceneApp first;
        first.Open({AnchoredStory(3, "")});
        first.WaitForStories();
        first.PlaceAnchorAt({1, 1.5f, 5}, {0, 1.5f, 2});  // the wall 3 m ahead, a little to the right
        ASSERT_TRUE(first.indoor->_anchor);
        first.ReachQualityThreshold();
        first.HostAndWait();
        SceneObject& tool = first.app.Object("MoveTool");
        SceneObject& m = first.app.Object("AnchorMarker");
        marker = {m.position(), m.rotation()};
        EXPECT_LT(std::abs(glm::dot(marker.rotation, Quat(1, 0, 0, 0))), 0.99f);  // turned with the wall
        tool.Translate({0.3f, -0.4f, -0.2f});
        p = marker.InverseTransformPoint(tool.position());
        first.Tap("OkButton");
        first.Tap("KGSettingButton");
        first.Tap("StoryToggle");
        first.Tap("NodeToggle");
        first.Tap("SaveKGButton");
        ASSERT_TRUE(first.app.RunUntil([&] { return first.Updates().size() == 1; }, 2));
        stored = first.Updates()[0].body;
        // The store of hosted anchors is all a later run shares with this one.
        std::ifstream in(first.app.dataDir() / "sim_cloud_anchors.json");
        store.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(store.empty());
    IndoorSceneApp later;
    std::ofstream(later.app.dataDir() / "sim_cloud_anchors.json") << store;
    const Json data = ParseJson(stored).value()["data"];
    StorySpec story = AnchoredStory(3, data["anchor_id"].get<std::string>());
    story.objectTransform = data["object_transform"];
    later.Open({story});
    ASSERT_TRUE(later.app.RunUntil([&] { return later.Shown("HotspotObject0"); }, 8));
    ExpectNear(later.app.Object("HotspotObject0").position(), marker.TransformPoint({-p.z, p.y, p.x}), 1e-3f);
}

TEST_F(Hosting, AFailedAttachmentCreatesNothingAndTheNextTapTriesAgain) {
    sim.world->mutableDesc().faults.anchorAttachFails = true;
    PlaceAnchorAt({0, 0, 2});
    EXPECT_FALSE(indoor->_anchor);
    EXPECT_FALSE(Shown("AnchorMarker"));
    EXPECT_TRUE(app.Object("PlaneToggle").GetComponent<Toggle>()->isOn());
    sim.world->mutableDesc().faults.anchorAttachFails = false;
    TapScreen(ScreenOf({0, 0, 2}));
    EXPECT_TRUE(indoor->_anchor);
    EXPECT_TRUE(Shown("AnchorMarker"));
}

TEST_F(Hosting, TapsOnControlsTouchesThatDidNotBeginAndSecondAnchorsPlaceNothing) {
    Tap("PlaneToggle");
    LookAt({0, 1.5f, 0}, {0, 0, 2});
    // The info box's Close button over the floor: the control takes the tap.
    IndoorSceneController::SetVisibility(indoor->inf, true);
    Tap("HotspotCloseButton");
    EXPECT_FALSE(indoor->_anchor);
    // A finger put down before plane display came on and held: no tap.
    Tap("PlaneToggle");
    app.engine().input().SetFinger(0, ScreenOf({0, 0, 2}));
    app.Frames(2);
    indoor->OnPlaneToggled(true);  // from code, as a toggle reports
    app.Frames(3);
    app.engine().input().ReleaseFinger(0);
    app.Frames(2);
    EXPECT_FALSE(indoor->_anchor);
    // One anchor at a time, even with plane display switched on again.
    TapScreen(ScreenOf({0, 0, 2}));
    ASSERT_TRUE(indoor->_anchor);
    indoor->OnPlaneToggled(true);
    TapScreen(ScreenOf({0.5f, 0, 2}));
    int created = 0;
    for (const BusEvent& e : app.EventsOf("anchor")) created += e.text.starts_with("local created");
    EXPECT_EQ(created, 1);
}

TEST_F(Hosting, AHostThatEndsAtOnceOrInAnErrorLeavesTheHostButtonForAnotherTry) {
    PlaceAnchorAt({0, 0, 2});
    ReachQualityThreshold();

    // Not tracking: the request is finished before it began.
    sim.world->mutableDesc().faults.sessionState = ARSessionState::SessionInitializing;
    app.Frames(1);
    Tap("HostButton");
    EXPECT_EQ(Snackbar(), SnackbarText(SnackbarState::CloudAnchorHostingFailed));
    EXPECT_TRUE(Shown("HostButton"));
    EXPECT_FALSE(indoor->_hostPromise);
    sim.world->mutableDesc().faults.sessionState.reset();
    app.Frames(1);

    // An error at the end: its name after "else: ", and no event.
    sim.world->mutableDesc().faults.hostError = CloudAnchorState::ErrorHostingServiceUnavailable;
    Tap("HostButton");
    EXPECT_EQ(Snackbar(), SnackbarText(SnackbarState::CloudAnchorHostingProcess));
    Tap("HostButton");  // pressed again while it runs: still one request
    app.Run(1);
    EXPECT_EQ(Snackbar(), "else: ErrorHostingServiceUnavailable");
    EXPECT_TRUE(Shown("HostButton"));
    EXPECT_FALSE(Shown("MoveTool"));
    int requests = 0;
    for (const BusEvent& e : app.EventsOf("anchor")) requests += e.text.starts_with("cloud hosting");
    EXPECT_EQ(requests, 1);

    sim.world->mutableDesc().faults.hostError.reset();
    HostAndWait();
    EXPECT_TRUE(Shown("MoveTool"));
}

TEST_F(Hosting, SaveSendsNothingBeforeTheStoriesOrWithoutAChosenNode) {
    PlaceAnchorAt({0, 0, 2});
    ReachQualityThreshold();
    HostAndWait();
    Tap("OkButton");
    indoor->OnSaveKGClicked();  // no node chosen
    indoor->selectedNode = indoor->allNodes[0];
    indoor->storiesReceived = false;  // as after a restart, before the next answer
    indoor->OnSaveKGClicked();
    app.Run(0.5);
    EXPECT_TRUE(Updates().empty());
}

TEST_F(Hosting, BackWhileMovingLeavesNoMoveToolAndARestartCancelsAHostStillRunning) {
    PlaceAnchorAt({0, 0, 2});
    ReachQualityThreshold();
    Tap("HostButton");
    Tap("BackButton");  // while the host request runs
    app.Run(1);
    EXPECT_FALSE(Shown("MoveTool"));
    EXPECT_FALSE(Shown("OkButton"));
    EXPECT_EQ(scenario->currentScenario, ScenarioType::A);

    PlaceAnchorAt({0, 0, 2});
    ReachQualityThreshold();
    HostAndWait();
    Tap("BackButton");
    app.Frames(1);
    EXPECT_FALSE(app.scene().FindIncludingInactive("MoveTool"));
    EXPECT_FALSE(app.scene().FindIncludingInactive("AnchorMarker"));
}

// The move tool dragged by a finger on its x handle: 300 pixels, 0.3 m.
TEST_F(Hosting, TheMoveToolFollowsAFingerOnItsHandle) {
    PlaceAnchorAt({0, 0, 1.5f});
    ReachQualityThreshold();
    HostAndWait();
    const Vec3 handle = app.Object("XAxis").position();
    LookAt({0, 0.6f, 0.9f}, handle);
    Input& input = app.engine().input();
    const Vec2 from = ScreenOf(handle);
    input.SetFinger(0, from);
    app.Frames(1);
    for (int k = 1; k <= 10; ++k) {
        input.SetFinger(0, from + Vec2(30.0f * static_cast<float>(k), 0));
        app.Frames(1);
    }
    input.ReleaseFinger(0);
    app.Frames(1);
    ExpectNear(app.Object("MoveTool").position(), {0.3f, 0, 1.5f}, 1e-4f);
    ExpectNear(app.Object("AnchorMarker").position(), {0.3f, 0, 1.5f}, 1e-4f);
}

TEST(HostingLeftScene, AStoryAnswerArrivingAfterTheSceneWasLeftIsDropped) {
    IndoorSceneApp run;
    run.server.Route(
        "/api/stories",
        FixtureResponse::Json(StoryList({AnchoredStory(1, "ua-1")})).After(std::chrono::milliseconds(400)));
    run.Open();
    ASSERT_TRUE(run.app.RunUntil([&] { return !run.server.RequestsTo("/api/stories").empty(); }, 5));
    run.Tap("BackButton");
    run.app.Run(1.5);
    EXPECT_EQ(run.app.scene().name(), "Home");
    for (const BusEvent& e : run.app.EventsOf("snackbar")) EXPECT_NE(e.text, "Processing data.");
}

}  // namespace
}  // namespace vesk::test
