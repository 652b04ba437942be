// Cloud anchors of the simulated platform: hosted in one run, resolved in
// the next through the store file; unknown, expired and failing requests end
// in their error states; host promises and handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ar_sim_fixture.h"
#include "platform/engine/engine.h"

namespace vesk::test {
namespace {

// A run whose wall clock the test sets.
struct CloudRun : ARSimApp {
    // Takes the world by value and moves it on, so a caller's description stays unchanged. The
    // data directory is set first, so that it is in place before the world is installed.
    void Start(SimARWorldDesc w = RoomWorld()) {
        app.engine().paths().SetPersistentDataPath(app.dataDir().string());  // the data directory of this run
        SimAROptions o;
        // The lambda reads wallNow at each call, so a test moves time by assigning the field, even
        // after Start. It holds a pointer to this object, which must therefore stay where it is
        // while the run lasts.
        o.wallClock = [this] { return wallNow; };
        StartWorld(std::move(w), o);
    }
    // A local anchor on the floor where the camera's ray towards `at` meets it.
    ARAnchor* AnchorOnFloor(Vec3 at) {
        // Frames must pass at the camera pose just set, because a plane can be hit within its
        // polygon only after the camera has seen it.
        Seconds(0.1);
        std::vector<ARRaycastHit> hits;
        Vec3 eye = world().cameraPose().position;
        rig.raycastManager->Raycast(Ray{eye, glm::normalize(at - eye)}, hits, TrackableType::PlaneWithinPolygon);
        // A miss gives null. Otherwise the first hit is the nearest, and its id names a found
        // plane because no other kind of hit was asked for.
        if (hits.empty()) return nullptr;
        return rig.anchorManager->AttachAnchor(rig.planeManager->GetPlane(hits[0].trackableId), hits[0].pose);
    }
    // Returns the whole store file as text. A file that cannot be opened gives an empty string,
    // since the two stream iterators then compare equal at once.
    std::string StoreText() {
        std::ifstream in(app.dataDir() / "sim_cloud_anchors.json");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Wall time in seconds. The tests add 86400 for each day that should pass.
    double wallNow = 1.8e9;
};

// The fixture is itself a run, so test bodies call Start, world() and rig directly, and a test can
// still create another CloudRun beside it with its own app and clock.
class CloudAnchors : public ::testing::Test, public CloudRun {};

// The first run lives only in the inner block. Just the store text, the identifier and the hosted
// position carry over to the second run, which is the fixture itself.
TEST_F(CloudAnchors, HostedInOneRunResolvesInTheNext) {
    std::string store, id;
    Vec3 hostedAt;
    {
        CloudRun run1;
        run1.Start();
        run1.world().SetCameraPose({0, 1.5f, 0}, 0, 40);
        ARAnchor* local = run1.AnchorOnFloor({0.5f, 0, 2});
        ASSERT_NE(local, nullptr);
        hostedAt = local->pose().position;
        HostCloudAnchorPromise promise = run1.rig.anchorManager->HostCloudAnchorAsync(local, 365);
        // Hosting needs frames to finish: until some have run, the promise is pending and its
        // result holds no state.
        EXPECT_EQ(promise.State(), PromiseState::Pending);
        EXPECT_EQ(promise.Result().state, CloudAnchorState::None);
        // The wait ends on any outcome, so a failed hosting shows up in the state check that
        // follows and not as a wait that never ended.
        ASSERT_TRUE(run1.app.RunUntil([&] { return promise.State() != PromiseState::Pending; }, 2));
        ASSERT_EQ(promise.Result().state, CloudAnchorState::Success);
        id = promise.Result().cloudAnchorId;
        // With start position 0, rfind can match only at the beginning, so a result of 0 means
        // that the text starts with the prefix.
        EXPECT_EQ(id.rfind("ua-", 0), 0u) << id;
        store = run1.StoreText();
        auto events = run1.app.EventsOf("anchor");
        // Guards the indexing below; the three events must come in the order created, hosting,
        // hosted.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[0].text.rfind("local created #", 0), 0u) << events[0].text;
        EXPECT_EQ(events[1].text.rfind("cloud hosting #", 0), 0u) << events[1].text;
        EXPECT_EQ(events[2].text.rfind("cloud hosted " + id, 0), 0u) << events[2].text;
    }
    // A later run: the same data directory content, a new session.
    {
        // The temporary stream closes at the end of this statement, so the full text is on disk
        // before Start.
        std::ofstream(app.dataDir() / "sim_cloud_anchors.json") << store;
        // Both runs begin at the same wallNow, so after 100 of its 365 days the anchor is still
        // valid.
        wallNow += 100 * 86400.0;
        Start();
        ARCloudAnchor* resolved = rig.anchorManager->ResolveCloudAnchorId(id);
        ASSERT_NE(resolved, nullptr);
        EXPECT_EQ(resolved->cloudAnchorState(), CloudAnchorState::TaskInProgress);
        ASSERT_TRUE(app.RunUntil([&] { return resolved->cloudAnchorState() != CloudAnchorState::TaskInProgress; }, 2));
        EXPECT_EQ(resolved->cloudAnchorState(), CloudAnchorState::Success);
        ExpectNear(resolved->gameObject().position(), hostedAt, 1e-5f);
        EXPECT_EQ(resolved->cloudAnchorId(), id);
        // A second host in this run gets a new identifier; both stay in the store.
        world().SetCameraPose({0, 1.5f, 0}, 0, 40);
        ARCloudAnchor* handle = rig.anchorManager->HostCloudAnchor(AnchorOnFloor({-0.5f, 0, 2}), 30);
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(app.RunUntil([&] { return handle->cloudAnchorState() == CloudAnchorState::Success; }, 2));
        EXPECT_NE(handle->cloudAnchorId(), id);
        // The loaded entry and the new one: hosting adds to what was read from the file and does
        // not replace it.
        EXPECT_EQ(sim.cloud->store().entries().size(), 2u);
    }
}

TEST_F(CloudAnchors, UnknownExpiredAndFaultyRequestsEndInTheirErrorState) {
    Start();
    world().SetCameraPose({0, 1.5f, 0}, 0, 40);
    // One day of life puts the 0.5 day case below inside the limit and the 1.01 day case 864
    // seconds past it.
    HostCloudAnchorPromise promise = rig.anchorManager->HostCloudAnchorAsync(AnchorOnFloor({0, 0, 2}), 1);
    ASSERT_TRUE(app.RunUntil([&] { return promise.State() == PromiseState::Done; }, 2));
    const std::string id = promise.Result().cloudAnchorId;

    struct Case {
        const char* what;
        std::string id;
        double daysLater;
        std::optional<CloudAnchorState> fault;
        CloudAnchorState expected;
    } cases[] = {
        {"known and fresh", id, 0.5, std::nullopt, CloudAnchorState::Success},
        {"unknown", "ua-00000000000000000000000000000000", 0, std::nullopt, CloudAnchorState::ErrorCloudIdNotFound},
        {"expired after its one day", id, 1.01, std::nullopt, CloudAnchorState::ErrorCloudIdNotFound},
        {"hostile text", std::string(5000, '\xff'), 0, std::nullopt, CloudAnchorState::ErrorCloudIdNotFound},
        {"service fault", id, 0, CloudAnchorState::ErrorNotAuthorized, CloudAnchorState::ErrorNotAuthorized},
    };
    // Each case counts its days from this moment, not from the case before, so the clock may also
    // step back between cases.
    const double hostedWall = wallNow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wallNow = hostedWall + c.daysLater * 86400;
        // Assigned in every round, so an empty value also clears the fault of an earlier case.
        world().mutableDesc().faults.resolveError = c.fault;
        ARCloudAnchor* a = rig.anchorManager->ResolveCloudAnchorId(c.id);
        // Even an unknown or garbled identifier gets a handle, and its error arrives later as a
        // state. Only the empty identifier below is refused with null.
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(app.RunUntil([&] { return a->cloudAnchorState() != CloudAnchorState::TaskInProgress; }, 2));
        EXPECT_EQ(a->cloudAnchorState(), c.expected) << ToString(a->cloudAnchorState());
    }
    EXPECT_EQ(rig.anchorManager->ResolveCloudAnchorId(""), nullptr);

    // Failed handles are dropped after a while, so retrying every frame does not pile them up.
    const auto before = rig.anchorManager->cloudAnchors().size();
    Seconds(ARAnchorManager::kFailedCloudAnchorLifetime + 0.5);
    // Four of the five cases failed, so four handles go and the resolved one stays. The count
    // relies on none of them having been dropped before it was read.
    EXPECT_EQ(rig.anchorManager->cloudAnchors().size(), before - 4);
}

TEST_F(CloudAnchors, HostingFailuresAndRefusals) {
    Start();
    world().SetCameraPose({0, 1.5f, 0}, 0, 40);
    ARAnchor* local = AnchorOnFloor({0, 0, 2});
    ASSERT_NE(local, nullptr);
    // Refused at once: the request is done before any frame, and no handle is made.
    for (int ttl : {0, 366}) {
        HostCloudAnchorPromise p = rig.anchorManager->HostCloudAnchorAsync(local, ttl);
        EXPECT_EQ(p.State(), PromiseState::Done);
        EXPECT_EQ(p.Result().state, CloudAnchorState::ErrorInternal);
        EXPECT_EQ(rig.anchorManager->HostCloudAnchor(local, ttl), nullptr);
    }
    EXPECT_EQ(rig.anchorManager->HostCloudAnchorAsync(nullptr, 365).State(), PromiseState::Done);

    world().mutableDesc().faults.hostError = CloudAnchorState::ErrorHostingServiceUnavailable;
    HostCloudAnchorPromise failing = rig.anchorManager->HostCloudAnchorAsync(local, 365);
    // Unlike a refused request, one that meets a service fault is accepted first and fails only
    // after frames have run.
    ASSERT_EQ(failing.State(), PromiseState::Pending);
    ASSERT_TRUE(app.RunUntil([&] { return failing.State() == PromiseState::Done; }, 2));
    EXPECT_EQ(failing.Result().state, CloudAnchorState::ErrorHostingServiceUnavailable);
    EXPECT_TRUE(app.EventsOf("anchor").back().text.starts_with("cloud failed ErrorHostingServiceUnavailable"));

    // With the fault left on, the store would stay empty anyway and the check after the
    // cancellation would prove nothing.
    world().mutableDesc().faults.hostError.reset();
    HostCloudAnchorPromise cancelled = rig.anchorManager->HostCloudAnchorAsync(local, 365);
    cancelled.Cancel();
    EXPECT_EQ(cancelled.State(), PromiseState::Cancelled);
    // Gives a hosting still under way time to finish, which must neither change the cancelled
    // state nor write an entry.
    Seconds(1);
    EXPECT_EQ(cancelled.State(), PromiseState::Cancelled);
    EXPECT_TRUE(sim.cloud->store().entries().empty());
}

TEST_F(CloudAnchors, ADamagedStoreFileIsReadAsFarAsItGoes) {
    const char* texts[] = {
        "not json at all",
        "{\"anchors\": 7}",
        "{\"anchors\": [{\"id\": \"ua-good\", \"position\": [1, 2, 3], \"rotation\": [0, 0, 0, 1],"
        " \"hosted_at\": 0, \"expires_at\": 1e12}, {\"id\": 5}, {\"id\": \"ua-bad\", \"position\": [1, 2]},"
        " \"junk\", {\"id\": \"ua-nan\", \"position\": [1, 2, 3], \"rotation\": [0, 0, 0, 0],"
        " \"hosted_at\": 0, \"expires_at\": 1e12}]}",
    };
    // Only two of the five elements in the last text have a text id, a three-number position, a
    // rotation and both times. The others are skipped one by one without losing their neighbours.
    const std::size_t expected[] = {0, 0, 2};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i]);
        const auto path = app.dataDir() / ("store" + std::to_string(i) + ".json");
        std::ofstream(path) << texts[i];
        // The store is used directly, without a session, so the count shows the result of Load
        // alone.
        SimCloudAnchorStore store(path.string(), app.engine().log());
        store.Load();
        EXPECT_EQ(store.entries().size(), expected[i]);
    }
}

}  // namespace
}  // namespace vesk::test
