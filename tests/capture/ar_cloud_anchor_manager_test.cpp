/*
 * Runs the cloud anchor manager in a simulated AR world and judges it by the snackbar messages
 * recorded on the event bus, its two progress flags and the identifier it keeps. A test calls
 * Start first, then queues an anchor and hosts it, because a resolve works on the identifier left
 * by an earlier host. Operations advance only while simulated time runs, so the tests step the
 * clock past a chosen moment and then read the messages. Records are cleared between phases, so
 * that a later check does not see the messages of an earlier one.
 */
#include "capture/ar_cloud_anchor_manager.h"

#include <gmock/gmock.h>

#include "platform/ar/ar_sim_fixture.h"
#include "platform/engine/scene_object.h"
#include "shell/snackbar_text_manager.h"
#include "ui_kit/ui_factory.h"

namespace vesk::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class CloudAnchorTest : public ::testing::Test {
protected:
    ARSimApp ar;
    ARCloudAnchorManager* manager = nullptr;

    // Installs the simulation before the scene is loaded, then runs 0.2 s and drops the records of
    // that start-up, so message lists begin empty. The world is taken by value: faults and
    // durations set on a test's own copy count only if set before this call.
    void Start(SimARWorldDesc world = RoomWorld()) {
        ar.sim = InstallSimAR(ar.app.engine(), std::move(world));
        ar.app.engine().scenes().Register("Cloud", [this](Scene& s) {
            ar.rig = BuildARRig(s);
            SceneObject& canvas = ui::CreateCanvas(s);
            Text& text = ui::CreateSnackbarText(s, canvas);
            auto& snackbar = text.gameObject().AddComponent<SnackbarTextManager>();
            snackbar.snackBarText = &text;
            manager = &s.CreateObject("ARCloudAnchorManager").AddComponent<ARCloudAnchorManager>();
            manager->snackbarTextManager = &snackbar;
            manager->arCamera = ar.rig.camera;
            manager->aRAnchorManager = ar.rig.anchorManager;
            manager->resolvedAnchorMarkerTemplate = [](Scene& scene, SceneObject* parent) -> SceneObject& {
                return scene.CreateObject("Marker", parent);
            };
        });
        ar.app.Load("Cloud");
        ar.Seconds(0.2);
        ar.app.ClearRecords();
    }
    // Adds a local anchor without rotation and queues it; nothing is hosted until HostAnchor is
    // called. The rig exists only after Start.
    void QueueAt(Vec3 p) { manager->QueueAnchor(ar.rig.anchorManager->AddAnchor({p, Quat(1, 0, 0, 0)})); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const BusEvent& e : ar.app.EventsOf("snackbar")) texts.push_back(e.text);
        return texts;
    }
    // Gives the time of the first record with exactly this text. A message that never came gives
    // -1, which lies far outside the tolerances used below, so the timing check fails too.
    double TimeOf(const std::string& text) const {
        for (const BusEvent& e : ar.app.EventsOf("snackbar"))
            if (e.text == text) return e.time;
        return -1;
    }
    // Returns the identifier held once hosting ends or 5 s have passed. A failed host leaves the
    // previous identifier in place, so a non-empty result alone does not prove that this host
    // succeeded.
    std::string Host(Vec3 at) {
        QueueAt(at);
        manager->HostAnchor();
        ar.app.RunUntil([this] { return !manager->anchorHostInProgress; }, 5);
        return manager->anchorIdToResolve.value_or("");
    }
};

TEST_F(CloudAnchorTest, HostingTellsEachStepAndKeepsTheNewestIdentifier) {
    Start();
    QueueAt({0, 0, 3});
    const double start = ar.app.now();
    manager->HostAnchor();
    EXPECT_TRUE(manager->anchorHostInProgress);
    ar.Seconds(1);
    ASSERT_TRUE(manager->anchorIdToResolve);
    const std::string first = *manager->anchorIdToResolve;
    EXPECT_THAT(Messages(), ElementsAre("HostAnchor call in progress", "Feature Map quiality is: Insufficient",
                                        "Hosting Succefull with anchor id: " + first));
    // Polled every frame: seen in the frame the hosting ends (0.5 s).
    EXPECT_NEAR(TimeOf("Hosting Succefull with anchor id: " + first) - start, 0.5, 1.5 * TestApp::kStep);

    const std::string second = Host({1, 0, 3});
    EXPECT_THAT(second, StartsWith("ua-"));
    EXPECT_NE(second, first);
}

TEST_F(CloudAnchorTest, HostingThatCannotStartOrFailsSaysSoAndKeepsThePreviousIdentifier) {
    SimARWorldDesc world = RoomWorld();
    Start(world);
    // Progress and map quality are reported before the empty queue is noticed, and the flag is
    // down again without a frame having run.
    manager->HostAnchor();  // nothing queued
    EXPECT_THAT(Messages(), ElementsAre("HostAnchor call in progress", "Feature Map quiality is: Insufficient",
                                        "Unable to host cloud anchor "));
    EXPECT_FALSE(manager->anchorHostInProgress);
    const std::string hosted = Host({0, 0, 3});
    ASSERT_FALSE(hosted.empty());

    // The running world has to be changed here, since the local description was copied by Start.
    ar.world().mutableDesc().faults.hostError = CloudAnchorState::ErrorHostingServiceUnavailable;
    ar.app.ClearRecords();
    Host({1, 0, 3});
    EXPECT_EQ(Messages().back(), "Error while hosting cloud anchor ErrorHostingServiceUnavailable");
    EXPECT_EQ(manager->anchorIdToResolve, hosted);
}

// The snackbar shows "Resolving Id: …" at each check; a resolve that ends
// after 12 s is thus seen at the check at 15 s.
TEST_F(CloudAnchorTest, AResolveIsCheckedAtOnceThenEveryFiveSecondsAndRaisesTheAnchorsEvent) {
    SimARWorldDesc world = RoomWorld();
    world.resolveSeconds = 12;
    Start(world);
    const std::string id = Host({0, 0, 3});
    ar.Seconds(1);
    ar.app.ClearRecords();
    const double start = ar.app.now();
    int raised = 0;
    manager->anchorCreatedEvent->AddListener([&](SceneObject&) { ++raised; });
    manager->ResolveAnchor();
    // 14.9 s and then 0.3 s more bracket the check at 15 s. The checks at 5 s and 10 s find the
    // resolve pending, and the identifier's text is still expected only once.
    ar.Seconds(14.9);
    EXPECT_THAT(Messages(), ElementsAre("Resolve call in progress", "Resolving Id: " + id));
    EXPECT_NEAR(TimeOf("Resolving Id: " + id) - start, 0, 1.5 * TestApp::kStep);  // the first check: at once
    EXPECT_EQ(raised, 0);
    ar.Seconds(0.3);
    const std::string resolved = "Resolved successfull with anchor position: (0.00, 0.00, 3.00)";
    EXPECT_EQ(Messages().back(), resolved);
    // Each interval is 5 s and the frame of the check itself.
    EXPECT_NEAR(TimeOf(resolved) - start, 15, 0.1);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(manager->anchorResolveInProgress);
    SceneObject* marker = ar.app.Maybe("ResolvedAnchorMarker");
    ASSERT_NE(marker, nullptr);
    ExpectNear(marker->position(), {0, 0, 3}, 1e-4f);
}

TEST_F(CloudAnchorTest, ResolveFailuresAndAResolveWithNothingHosted) {
    SimARWorldDesc world = RoomWorld();
    // Only resolving is made to fail, so the Host call below still yields an identifier.
    world.faults.resolveError = CloudAnchorState::ErrorCloudIdNotFound;
    Start(world);
    manager->ResolveAnchor();
    ar.Seconds(1);
    EXPECT_THAT(Messages(), ElementsAre("No hosted anchor to resolve."));
    EXPECT_FALSE(manager->anchorResolveInProgress);

    const std::string id = Host({0, 0, 3});
    ar.app.ClearRecords();
    manager->ResolveAnchor();
    // Long enough to include the second check, at 5 s.
    ar.Seconds(6);
    EXPECT_THAT(Messages(), ElementsAre("Resolve call in progress", "Resolving Id: " + id,
                                        "Error while resolving cloud anchor ErrorCloudIdNotFound"));
}

// While a host runs, a resolve is not checked; Clear ends either operation
// with no handle left to read.
TEST_F(CloudAnchorTest, HostGoesBeforeResolveAndClearEndsARunningOperation) {
    Start();
    const std::string id = Host({0, 0, 3});
    ar.app.ClearRecords();
    manager->ResolveAnchor();
    QueueAt({1, 0, 3});
    manager->HostAnchor();
    // Hosting takes 0.5 s, so it is still running after 0.3 s. A resolve that was not held back
    // would have shown its first check at once.
    ar.Seconds(0.3);
    for (const std::string& m : Messages()) EXPECT_THAT(m, ::testing::Not(StartsWith("Resolving Id:")));

    manager->ClearAnchor();
    EXPECT_FALSE(manager->anchorHostInProgress);
    EXPECT_FALSE(manager->anchorResolveInProgress);
    ar.app.ClearRecords();
    // Well past the 0.5 s a host needs: one that had survived the clear would have reported by
    // now.
    ar.Seconds(3);
    EXPECT_TRUE(Messages().empty());
    for (const BusEvent& e : ar.app.EventsOf("anchor")) EXPECT_THAT(e.text, ::testing::Not(StartsWith("cloud hosted")));
    EXPECT_EQ(manager->anchorIdToResolve, id);  // the identifier stays

    // The kept identifier lets this resolve start. It is cleared before any frame runs, and the 6
    // s below cover the moments of its first two checks.
    manager->ResolveAnchor();
    manager->ClearAnchor();
    ar.app.ClearRecords();
    ar.Seconds(6);
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(manager->anchorResolveInProgress);
}

}  // namespace
}  // namespace vesk::test
