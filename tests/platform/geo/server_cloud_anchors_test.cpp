// Cloud anchors on the story server: the record and where it lands on the
// Earth, the server's answers as task states (a scripted server), the host ->
// resolve round trip against the real story server, and the round trip's
// error in metres for given geospatial accuracies.
#include "platform/geo/server_cloud_anchors.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "platform/ar/ar_sim_fixture.h"
#include "platform/engine/deployment_config.h"
#include "platform/geo/geo_fusion.h"
#include "platform/net/http_client.h"
#include "platform/net/json_util.h"
#include "platform/sim/sim_ar_earth.h"
#include "support/http_fixture.h"
#include "support/story_server.h"

namespace vesk::test {
namespace {

constexpr double kLat = 44.39123, kLon = 8.980497;

TEST(CloudAnchorRecord, ItLandsOnTheEarthAlongTheHostCamerasAxesAndSurvivesTheWire) {
    // The camera faces east (a quarter turn clockwise from north); the anchor is 2 m ahead, 1 m to its left, 0.5 m
    // down.
    CloudAnchorRecord r;
    r.host.latitude = kLat;
    r.host.longitude = kLon;
    r.host.altitude = 20;
    r.host.eunRotation = AngleAxis(90, Vec3(0, 1, 0));
    r.host.horizontalAccuracy = 3;
    r.host.verticalAccuracy = 4;
    r.host.headingAccuracy = 10;
    r.anchorInHost = {Vec3(-1, -0.5f, 2), AngleAxis(30, Vec3(0, 1, 0))};

    const EarthPlace p = AnchorPlaceOnEarth(r);
    GeographicLib::LocalCartesian local(kLat, kLon, 20);
    double east = 0, north = 0, up = 0;
    local.Forward(p.latitude, p.longitude, p.altitude, east, north, up);
    EXPECT_NEAR(east, 2, 1e-4);
    EXPECT_NEAR(north, 1, 1e-4);  // its left is north
    EXPECT_NEAR(up, -0.5, 1e-4);
    EXPECT_NEAR(std::abs(glm::dot(p.eunRotation, AngleAxis(120, Vec3(0, 1, 0)))), 1, 1e-5);

    // The host body's record, as the server answers it back.
    const std::optional<Json> sent = ParseJson(CloudAnchorHostBody(r, 7));
    ASSERT_TRUE(sent);
    EXPECT_EQ(JsonNumber(JsonPath(*sent, {"data", "ttlDays"})), 7);
    const std::optional<CloudAnchorRecord> back = ParseCloudAnchorRecord(JsonDumpCompact(
        Json{{"data", {{"id", "x"}, {"host", (*sent)["data"]["host"]}, {"anchor", (*sent)["data"]["anchor"]}}}}));
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->host.latitude, kLat);
    EXPECT_DOUBLE_EQ(back->host.horizontalAccuracy, 3);
    ExpectNear(back->anchorInHost.position, r.anchorInHost.position, 1e-6f);

    for (const char* bad : {"", "[]", R"({"data":null})", R"({"data":{"host":{"latitude":"44"},"anchor":{}}})",
                            R"({"data":{"host":{"latitude":91,"longitude":0,"altitude":0,"eunRotation":[0,0,0,1],
                                "horizontalAccuracy":1,"verticalAccuracy":1,"headingAccuracy":1},
                                "anchor":{"position":[0,0,0],"rotation":[0,0,0,1]}}})"}) {
        EXPECT_FALSE(ParseCloudAnchorRecord(bad)) << bad;
    }
}

// The simulated AR platform with an Earth tracked at once, the app's HTTP
// client, and the story-server anchors over them.
struct AnchorApp {
    explicit AnchorApp(std::function<std::optional<CloudAnchorServer>()> server) {
        SimARWorldDesc w = RoomWorld();
        w.earthTrackingSeconds = 0;
        sim = InstallSimAR(app.engine(), std::move(w));
        app.engine().scenes().Register("ARTest", [this](Scene& s) { rig = BuildARRig(s); });
        app.Load("ARTest");
        sim.earth->SetGeospatialMode(GeospatialMode::Enabled);
        anchors = &InstallServerCloudAnchors(app.engine(), std::move(server));
        app.Run(0.5);
    }
    CloudAnchorTaskStatus Finish(CloudTaskId task, double seconds = 15) {
        app.RunUntil([&] { return anchors->GetTask(task).state != CloudAnchorState::TaskInProgress; }, seconds);
        return anchors->GetTask(task);
    }
    TestApp app{SimPhoneOptions{}, /*withHttp=*/true};
    SimAR sim;
    ARRig rig;
    ServerCloudAnchors* anchors = nullptr;
};

TEST(ServerCloudAnchors, TheServersAnswersBecomeTheInterfacesStates) {
    HttpFixtureServer server;
    const std::string id = "AAAAAAAAAAAAAAAAAAAAAA";
    AnchorApp t([&] { return std::optional<CloudAnchorServer>({server.BaseUrl() + "/", "tok"}); });
    struct Case {
        const char* name;
        FixtureResponse answer;
        CloudAnchorState state;
    } cases[] = {
        {"unknown or expired", FixtureResponse::Json(R"({"data":null})", 404), CloudAnchorState::ErrorCloudIdNotFound},
        {"not allowed", FixtureResponse::Json("{}", 403), CloudAnchorState::ErrorNotAuthorized},
        {"too many", FixtureResponse::Json("{}", 429), CloudAnchorState::ErrorResourceExhausted},
        {"server error", FixtureResponse::Json("{}", 502), CloudAnchorState::ErrorHostingServiceUnavailable},
        {"no answer", FixtureResponse::Drop(), CloudAnchorState::ErrorHostingServiceUnavailable},
        {"not a record", FixtureResponse::Json(R"({"data":{"host":"?"}})"), CloudAnchorState::ErrorInternal},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string asked = id.substr(0, 21) + static_cast<char>('a' + n++);
        server.Route("/api/cloud-anchors/" + asked, c.answer);
        const CloudAnchorTaskStatus s = t.Finish(t.anchors->ResolveCloudAnchor(asked));
        EXPECT_EQ(s.state, c.state);
        EXPECT_EQ(s.anchor, kInvalidTrackableId);
    }
    // An identifier found unknown is not asked for again at once (a scene retries every frame).
    const std::string unknown = "/api/cloud-anchors/" + id.substr(0, 21) + "a";
    ASSERT_EQ(server.RequestsTo(unknown).size(), 1u);
    EXPECT_EQ(server.RequestsTo(unknown).front().Header("Authorization"), "Bearer tok");
    const std::size_t sent = server.Requests().size();
    EXPECT_EQ(t.Finish(t.anchors->ResolveCloudAnchor(id.substr(0, 21) + "a")).state,
              CloudAnchorState::ErrorCloudIdNotFound);
    // Identifiers the server never gives go nowhere.
    for (const std::string& bad : {std::string("../stories/1"), std::string("a b"), std::string(65, 'A')}) {
        const CloudAnchorTaskStatus s = t.Finish(t.anchors->ResolveCloudAnchor(bad));
        EXPECT_EQ(s.state, CloudAnchorState::ErrorCloudIdNotFound) << bad;
    }
    EXPECT_TRUE(t.anchors->GetTask(t.anchors->ResolveCloudAnchor("")).refused);
    EXPECT_EQ(server.Requests().size(), sent);
}

TEST(ServerCloudAnchors, WithoutTheEarthFoundAnAnchorCannotBeResolvedHere) {
    HttpFixtureServer server;
    AnchorApp t([&] { return std::optional<CloudAnchorServer>({server.BaseUrl(), "tok"}); });
    t.sim.world->mutableDesc().faults.earthTracking = TrackingState::Limited;
    server.Route("/api/cloud-anchors/BBBBBBBBBBBBBBBBBBBBBB",
                 FixtureResponse::Json(R"({"data":{"id":"BBBBBBBBBBBBBBBBBBBBBB","host":{"latitude":44.39123,
                     "longitude":8.980497,"altitude":10,"eunRotation":[0,0,0,1],"horizontalAccuracy":2,
                     "verticalAccuracy":3,"headingAccuracy":8},"anchor":{"position":[0,0,2],"rotation":[0,0,0,1]}}})"));
    const CloudTaskId task = t.anchors->ResolveCloudAnchor("BBBBBBBBBBBBBBBBBBBBBB");
    t.app.Run(ServerCloudAnchors::kLocaliseWaitSeconds - 1);
    EXPECT_EQ(t.anchors->GetTask(task).state, CloudAnchorState::TaskInProgress) << "it waits for the Earth";
    EXPECT_EQ(t.Finish(task, 2).state, CloudAnchorState::ErrorInternal);
    EXPECT_TRUE(
        t.app.Logged("Cloud anchor: BBBBBBBBBBBBBBBBBBBBBB cannot be resolved here: the Earth is not found well enough "
                     "(point the camera at buildings and move)"));
    EXPECT_EQ(t.anchors->EstimateFeatureMapQualityForHosting({}), FeatureMapQuality::Insufficient);
    // With no account signed in nothing is sent.
    AnchorApp none([] { return std::nullopt; });
    EXPECT_EQ(none.anchors->GetTask(none.anchors->ResolveCloudAnchor("CCCCCCCCCCCCCCCCCCCCCC")).state,
              CloudAnchorState::ErrorNotAuthorized);
}

// The login of one account on the story server: its token, or "".
std::string Login(TestApp& app, const std::string& base, const std::string& user, const std::string& password) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = base + "/api/auth/local";
    r.headers = {{"Content-Type", "application/json"}};
    r.body = JsonDumpCompact(Json{{"identifier", user}, {"password", password}});
    std::optional<HttpResponse> answer;
    app.engine().services().Get<HttpClient>()->Start(std::move(r), [&](HttpResponse&& a) { answer = std::move(a); });
    app.RunUntil([&] { return answer.has_value(); }, 15);
    if (!answer || !answer->ok) return "";
    const std::optional<Json> doc = ParseJson(answer->body);
    return doc ? JsonString(JsonGet(*doc, "jwt")).value_or("") : "";
}

TEST(ServerCloudAnchorsOnTheStoryServer, HostedByACuratorResolvedByTheSharedAccountWithItsLifetime) {
    auto deployment = LoadDeploymentConfig(DeploymentConfigPath());
    ASSERT_TRUE(deployment) << deployment.error();
    const std::string base = deployment->storyServerUrl;
    if (!StoryServerAnswers(base)) VESK_SKIP_WITHOUT_STORY_SERVER("no story server answers at " << base);
    std::string token;
    AnchorApp t([&] { return std::optional<CloudAnchorServer>({base, token}); });
    const CuratorCredentials curator = TestCurator();
    const std::string curatorToken = Login(t.app, base, curator.username, curator.password);
    const std::string visitorToken = Login(t.app, base, deployment->storyUsername, deployment->storyPassword);
    ASSERT_FALSE(curatorToken.empty());
    ASSERT_FALSE(visitorToken.empty());

    t.sim.world->SetCameraPose({0.5f, 1.4f, -1}, 30, 0);
    const Pose placed{Vec3(1, 0, 2), AngleAxis(45, Vec3(0, 1, 0))};
    const TrackableId local = t.sim.world->AddAnchor(placed);
    ASSERT_NE(local, kInvalidTrackableId);

    token = visitorToken;
    EXPECT_EQ(t.Finish(t.anchors->HostCloudAnchor(local, 3)).state, CloudAnchorState::ErrorNotAuthorized)
        << "the shared account only resolves";
    token = curatorToken;
    const CloudAnchorTaskStatus hosted = t.Finish(t.anchors->HostCloudAnchor(local, 3));
    ASSERT_EQ(hosted.state, CloudAnchorState::Success);
    EXPECT_EQ(hosted.cloudAnchorId.size(), 22u);

    // A later session elsewhere in the room resolves it where it was.
    t.sim.world->SetCameraPose({-2, 1.6f, 1}, -100, 0);
    token = visitorToken;
    const CloudAnchorTaskStatus resolved = t.Finish(t.anchors->ResolveCloudAnchor(hosted.cloudAnchorId));
    ASSERT_EQ(resolved.state, CloudAnchorState::Success);
    const std::optional<ARAnchorData> anchor = t.sim.world->GetAnchor(resolved.anchor);
    ASSERT_TRUE(anchor);
    EXPECT_LT(glm::distance(anchor->pose.position, placed.position), 0.01f);
    EXPECT_NEAR(std::abs(glm::dot(anchor->pose.rotation, placed.rotation)), 1, 1e-4);

    // The record lives for the three days asked.
    HttpRequest r;
    r.url = base + "/api/cloud-anchors/" + hosted.cloudAnchorId;
    r.headers = {{"Authorization", "Bearer " + visitorToken}};
    std::optional<HttpResponse> answer;
    t.app.engine().services().Get<HttpClient>()->Start(std::move(r), [&](HttpResponse&& a) { answer = std::move(a); });
    ASSERT_TRUE(t.app.RunUntil([&] { return answer.has_value(); }, 15));
    const std::optional<Json> doc = ParseJson(answer->body);
    ASSERT_TRUE(doc);
    EXPECT_EQ(JsonNumber(JsonPath(*doc, {"data", "ttlDays"})), 3);
    const std::string expires = JsonString(JsonPath(*doc, {"data", "expiresAt"})).value_or("");
    std::tm tm{};
    ASSERT_TRUE(strptime(expires.c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) << expires;
    const double left = std::difftime(timegm(&tm), std::time(nullptr));
    EXPECT_NEAR(left, 3 * 86400.0, 120);
}

// The round trip of an anchor hosted by one phone and resolved by another,
// each placing itself by its own fix and compass: the error in metres for
// fixes and headings of given accuracies (68 % radii), and whether the
// accuracies the two phones report cover it as often as they claim.
TEST(ServerCloudAnchors, RoundTripErrorForGivenGeospatialAccuracies) {
    std::mt19937 random(25);
    std::normal_distribution<double> normal;
    const GeographicLib::LocalCartesian truth(kLat, kLon, 20);
    // A phone at a true place (east, north) looking along `bearing`, placing itself by a fix and a compass off by
    // errors.
    struct Phone {
        GeoFusion fusion;
        Pose camera;
    };
    const auto phone = [&](double east, double north, double bearing, double horizontal, double heading,
                           double sessionYaw) {
        // Session space is the phone's own: turned by `sessionYaw` from the Earth's.
        Phone p;
        p.camera = {Vec3(0.3f, 1.5f, -0.7f), AngleAxis(static_cast<float>(bearing - sessionYaw), Vec3(0, 1, 0))};
        const double s = horizontal / 1.515;  // a 68 % radius of a round normal spread
        double lat = 0, lon = 0, alt = 0;
        truth.Reverse(east + s * normal(random), north + s * normal(random), 1.5, lat, lon, alt);
        p.fusion.AddFix({lat, lon, alt, horizontal, horizontal, 0}, p.camera);
        p.fusion.AddHeading({bearing + heading * normal(random), heading, 0}, p.camera);
        return p;
    };
    // In the hosting phone's frame: 3 m ahead and a little to the right.
    const Pose anchorInCamera{Vec3(0.5f, -1.2f, 3), Quat(1, 0, 0, 0)};
    std::printf("anchor round trip (hosted -> resolved), %s\n", "2000 pairs of phones 3 m from the anchor");
    std::printf("  fix accuracy  heading accuracy   error p50   error p95   covered by the reported accuracies\n");
    for (const auto& [horizontal, heading] :
         {std::pair{0.0, 0.0}, {1.0, 5.0}, {3.0, 10.0}, {5.0, 15.0}, {10.0, 20.0}}) {
        std::vector<double> errors;
        int covered = 0;
        for (int i = 0; i < 2000; ++i) {
            // The host stands 3 m south-west of the anchor; the resolver somewhere else around it.
            Phone host = phone(0, 0, 40, horizontal, heading, 17);
            CloudAnchorRecord record;
            record.host = host.fusion.ToGeo(host.camera, 0);
            record.anchorInHost = anchorInCamera;
            // The anchor's true place (east, up, north), from the host's true pose.
            const Vec3 trueAnchorEnu = [&] {
                const double b = 40 * std::numbers::pi / 180;
                const Vec3 a = anchorInCamera.position;
                return Vec3(static_cast<float>(a.x * std::cos(b) + a.z * std::sin(b)), 1.5f + a.y,
                            static_cast<float>(-a.x * std::sin(b) + a.z * std::cos(b)));
            }();
            const double angle = 2 * std::numbers::pi * i / 2000;
            const double re = trueAnchorEnu.x + 4 * std::sin(angle), rn = trueAnchorEnu.z - 4 * std::cos(angle);
            Phone resolver = phone(re, rn, angle * 180 / std::numbers::pi, horizontal, heading, -63);
            const EarthPlace place = AnchorPlaceOnEarth(record);
            const std::optional<Pose> inSession =
                resolver.fusion.ToSession(place.latitude, place.longitude, place.altitude, place.eunRotation);
            ASSERT_TRUE(inSession);
            // Where the resolver put it, on the true Earth: through its true pose.
            const GeospatialPose seen = [&] {
                GeoFusion exact;
                double lat = 0, lon = 0, alt = 0;
                truth.Reverse(re, rn, 1.5, lat, lon, alt);
                exact.AddFix({lat, lon, alt, 0, 0, 0}, resolver.camera);
                exact.AddHeading({angle * 180 / std::numbers::pi, 0, 0}, resolver.camera);
                return exact.ToGeo(*inSession, 0);
            }();
            double e = 0, n = 0, u = 0;
            truth.Forward(seen.latitude, seen.longitude, seen.altitude, e, n, u);
            const double error = std::hypot(e - trueAnchorEnu.x, n - trueAnchorEnu.z);
            errors.push_back(error);
            const double claimed =
                std::hypot(record.host.horizontalAccuracy, resolver.fusion.ToGeo(*inSession, 0).horizontalAccuracy);
            if (error <= claimed + 1e-3) ++covered;
        }
        std::sort(errors.begin(), errors.end());
        const double p50 = errors[errors.size() / 2], p95 = errors[errors.size() * 95 / 100];
        std::printf("  %9.1f m  %13.1f deg  %8.2f m  %8.2f m   %5.1f %%\n", horizontal, heading, p50, p95,
                    100.0 * covered / 2000);
        if (horizontal == 0) {
            EXPECT_LT(p95, 0.01) << "exact sensors give the anchor back where it was";
        } else {
            EXPECT_GE(covered, 2000 * 0.6) << "the reported accuracies are honest";
            EXPECT_LT(p50, 2 * std::hypot(horizontal, horizontal)) << "and the error is of their size";
        }
    }
}

}  // namespace
}  // namespace vesk::test
