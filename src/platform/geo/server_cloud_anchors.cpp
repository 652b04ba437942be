/*
 * Shares anchors between devices as tasks that run over several frames, with a pose on the Earth
 * as the common ground. A host task waits in tasks_ until the Earth is tracked, then SendHost
 * posts it and OnHosted finishes it. A resolve task goes the other way round: its record comes
 * first, from the server or from remembered_, and then waits for the Earth until Place makes the
 * anchor. Tick drives both waits, and callers poll GetTask for the outcome. HTTP callbacks hold a
 * task's id and look it up again, because the task may have been released before the answer comes.
 */
#include "platform/geo/server_cloud_anchors.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <cmath>

#include "platform/ar/ar_framework.h"
#include "platform/ar/ar_geospatial.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/net/json_util.h"

namespace vesk {
namespace {

// At or below this horizontal accuracy the surroundings count as well mapped.
constexpr double kGoodHorizontalAccuracy = 5;

// Plain ASCII ranges keep the result independent of the locale, and these characters need no
// escaping in a URL path. An empty string passes, so callers test for that themselves.
bool IdCharactersOk(const std::string& id) {
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// Strips every trailing slash, so that appending "/api/..." leaves exactly one: "base//" becomes
// "base".
std::string Trimmed(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The order on the wire is x, y, z, w, and QuatFrom reads it back in the same order.
Json QuatJson(const Quat& q) {
    return Json::array({q.x, q.y, q.z, q.w});
}

// A null pointer, a string or a boolean gives nothing instead of an exception from get; integers
// count as numbers too.
std::optional<double> FiniteNumber(const Json* j) {
    if (!j || !j->is_number()) return std::nullopt;
    const double v = j->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<Quat> QuatFrom(const Json* j) {
    if (!j || !j->is_array() || j->size() != 4) return std::nullopt;
    double v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        auto n = FiniteNumber(JsonAt(j, i));
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    // The constructor takes w first, while the array holds it last.
    Quat q(static_cast<float>(v[3]), static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    // The tolerance lets through the rounding of decimal text: a length of 1.01 is accepted and
    // normalised, 0.97 is rejected. A zero quaternion also ends here, so normalize never divides
    // by zero.
    if (std::abs(glm::length(q) - 1.0f) > 0.02f) return std::nullopt;
    return glm::normalize(q);
}

}  // namespace

// Undoes the conversion SendHost made: from the hosting camera's frame to East-Up-North metres
// around that camera, and from there to latitude, longitude and altitude.
EarthPlace AnchorPlaceOnEarth(const CloudAnchorRecord& record) {
    const GeospatialPose& h = record.host;
    // The anchor's offset from the camera, in the camera's East-Up-North frame.
    const Vec3 offset = h.eunRotation * record.anchorInHost.position;
    const GeographicLib::LocalCartesian local(h.latitude, h.longitude, h.altitude, GeographicLib::Geocentric::WGS84());
    EarthPlace place;
    // LocalCartesian takes east, north, up, while the offset is east, up, north, hence y and z
    // change places: an offset of (3, 1, 10) is 3 m east, 10 m north and 1 m up.
    local.Reverse(offset.x, offset.z, offset.y, place.latitude, place.longitude, place.altitude);
    // Read from right to left: the anchor's rotation within the camera's frame, then the camera's
    // rotation within East-Up-North.
    place.eunRotation = glm::normalize(h.eunRotation * record.anchorInHost.rotation);
    return place;
}

// The member names and nesting have to match what ParseCloudAnchorRecord reads.
// orientationYawAccuracy is not sent; the parser fills it from headingAccuracy.
std::string CloudAnchorHostBody(const CloudAnchorRecord& record, int ttlDays) {
    const GeospatialPose& h = record.host;
    const Vec3& p = record.anchorInHost.position;
    Json data = {
        {"ttlDays", ttlDays},
        {"host",
         {{"latitude", h.latitude},
          {"longitude", h.longitude},
          {"altitude", h.altitude},
          {"eunRotation", QuatJson(h.eunRotation)},
          {"horizontalAccuracy", h.horizontalAccuracy},
          {"verticalAccuracy", h.verticalAccuracy},
          {"headingAccuracy", h.headingAccuracy}}},
        {"anchor", {{"position", Json::array({p.x, p.y, p.z})}, {"rotation", QuatJson(record.anchorInHost.rotation)}}}};
    return JsonDumpCompact(Json{{"data", std::move(data)}});
}

// All or nothing: one missing, non-finite or out-of-range member rejects the whole record, so
// Place never works with a half-filled pose.
std::optional<CloudAnchorRecord> ParseCloudAnchorRecord(std::string_view body) {
    const std::optional<Json> doc = ParseJson(body);
    if (!doc) return std::nullopt;
    const Json* host = JsonPath(*doc, {"data", "host"});
    const Json* anchor = JsonPath(*doc, {"data", "anchor"});
    CloudAnchorRecord r;
    auto lat = FiniteNumber(JsonGet(host, "latitude")), lon = FiniteNumber(JsonGet(host, "longitude"));
    auto alt = FiniteNumber(JsonGet(host, "altitude"));
    auto hAcc = FiniteNumber(JsonGet(host, "horizontalAccuracy")),
         vAcc = FiniteNumber(JsonGet(host, "verticalAccuracy"));
    auto yawAcc = FiniteNumber(JsonGet(host, "headingAccuracy"));
    auto eun = QuatFrom(JsonGet(host, "eunRotation"));
    auto rotation = QuatFrom(JsonGet(anchor, "rotation"));
    const Json* position = JsonGet(anchor, "position");
    // The null and array tests on position stand before size() because the chain stops at the
    // first one that holds. Altitude and the accuracies only have to be finite.
    if (!lat || !lon || !alt || !hAcc || !vAcc || !yawAcc || !eun || !rotation || std::abs(*lat) > 90 ||
        std::abs(*lon) > 180 || !position || !position->is_array() || position->size() != 3)
        return std::nullopt;
    float xyz[3];
    for (std::size_t i = 0; i < 3; ++i) {
        auto v = FiniteNumber(JsonAt(position, i));
        // The limit is in metres and per axis: an anchor 1200 m along one axis from its hosting
        // camera makes the record unreadable.
        if (!v || std::abs(*v) > 1000) return std::nullopt;
        xyz[i] = static_cast<float>(*v);
    }
    r.host.latitude = *lat;
    r.host.longitude = *lon;
    r.host.altitude = *alt;
    r.host.eunRotation = *eun;
    r.host.horizontalAccuracy = *hAcc;
    r.host.verticalAccuracy = *vAcc;
    r.host.headingAccuracy = *yawAcc;
    // The record carries a single angle accuracy, which serves for both fields.
    r.host.orientationYawAccuracy = *yawAcc;
    r.anchorInHost = {Vec3(xyz[0], xyz[1], xyz[2]), *rotation};
    return r;
}

ServerCloudAnchors::ServerCloudAnchors(HttpClient& http, std::function<IARFramework*()> framework,
                                       std::function<IAREarth*()> earth,
                                       std::function<std::optional<CloudAnchorServer>()> server,
                                       std::function<double()> clock, Log& log)
    : http_(http),
      framework_(std::move(framework)),
      earth_(std::move(earth)),
      server_(std::move(server)),
      clock_(std::move(clock)),
      log_(log) {}

// The request callbacks capture `this`, so requests still in flight are cancelled before the
// object goes. http_ is only a reference and has to outlive it.
ServerCloudAnchors::~ServerCloudAnchors() {
    for (auto& [id, t] : tasks_)
        if (t.request) http_.Cancel(t.request);
}

// Acts only while the mode is Disabled, so calling it again changes nothing. Without an Earth, or
// without support for the mode, nothing happens here and the waiting tasks run into the time limit
// in Tick.
void ServerCloudAnchors::NeedEarth() {
    // This service finds anchors through the Earth: a scene that hosts or
    // resolves without having switched geospatial mode on gets it on.
    IAREarth* earth = earth_();
    if (earth && earth->geospatialMode() == GeospatialMode::Disabled &&
        earth->IsGeospatialModeSupported(GeospatialMode::Enabled) == FeatureSupported::Supported)
        earth->SetGeospatialMode(GeospatialMode::Enabled);
}

// A missing Earth counts as not tracked, so a true result also means that earth_() gave a pointer.
bool ServerCloudAnchors::EarthTracked() const {
    IAREarth* earth = earth_();
    return earth && earth->earthTrackingState() == TrackingState::Tracking;
}

// The camera pose is not used: the quality follows from how well the Earth is found, not from what
// the camera sees. Asking already switches geospatial mode on, so the first answers may be
// Insufficient until tracking starts.
FeatureMapQuality ServerCloudAnchors::EstimateFeatureMapQualityForHosting(const Pose&) {
    NeedEarth();
    if (!EarthTracked()) return FeatureMapQuality::Insufficient;
    // The limit itself still counts as Good: 5 m is Good, 5.1 m is Sufficient.
    return earth_()->CameraGeospatialPose().horizontalAccuracy <= kGoodHorizontalAccuracy
               ? FeatureMapQuality::Good
               : FeatureMapQuality::Sufficient;
}

// startedAt is stamped here, and Tick measures the wait for the Earth from it. Identifiers count
// up from 1.
CloudTaskId ServerCloudAnchors::Add(Task task) {
    task.startedAt = clock_();
    const CloudTaskId id = next_++;
    tasks_[id] = std::move(task);
    return id;
}

// A refusal is stored as a task like the others, so the caller gets an identifier to poll and
// release in the usual way. Its state is final from the start, and Tick passes over it.
CloudTaskId ServerCloudAnchors::Refuse(CloudAnchorState state, const std::string& why) {
    log_.Warning("Cloud anchor: " + why);
    Task t;
    t.status.state = state;
    t.status.refused = true;
    return Add(std::move(t));
}

// Forgets the request without cancelling it, so call it only when none is in flight. It touches
// nothing but the task itself, which lets Tick call it inside its loop and ResolveCloudAnchor call
// it on a task not stored yet.
void ServerCloudAnchors::Fail(Task& task, CloudAnchorState state, const std::string& why) {
    task.status.state = state;
    task.request = 0;
    log_.Warning("Cloud anchor: " + why);
}

// Requests that cannot succeed are refused before NeedEarth, so they do not switch geospatial mode
// on.
CloudTaskId ServerCloudAnchors::HostCloudAnchor(TrackableId localAnchor, int ttlDays) {
    if (ttlDays < 1 || ttlDays > 365)
        return Refuse(CloudAnchorState::ErrorInternal,
                      "a lifetime of " + std::to_string(ttlDays) + " days is out of 1...365");
    IARFramework* framework = framework_();
    if (!framework || !framework->GetAnchor(localAnchor))
        return Refuse(CloudAnchorState::ErrorInternal, "no anchor #" + std::to_string(localAnchor) + " to host");
    // Only an early check: SendHost asks for the server again, since the account may have signed
    // out during the wait.
    if (!server_()) return Refuse(CloudAnchorState::ErrorNotAuthorized, "not signed in to the story server");
    NeedEarth();
    Task t;
    t.host = true;
    t.status.state = CloudAnchorState::TaskInProgress;
    t.localAnchor = localAnchor;
    t.ttlDays = ttlDays;
    const CloudTaskId id = Add(std::move(t));
    // With the Earth already tracked, the request goes out within this call instead of at the next
    // frame.
    Tick();
    return id;
}

CloudTaskId ServerCloudAnchors::ResolveCloudAnchor(const std::string& cloudAnchorId) {
    if (cloudAnchorId.empty()) return Refuse(CloudAnchorState::ErrorCloudIdNotFound, "resolving an empty identifier");
    Task t;
    t.host = false;
    t.status.state = CloudAnchorState::TaskInProgress;
    // No identifier the server gives is longer or has other characters: none goes into a URL.
    t.status.cloudAnchorId = cloudAnchorId.substr(0, kMaxIdLength + 1);
    // The test runs on the full identifier, not on the shortened copy in the status. Unlike
    // Refuse, this path leaves status.refused false.
    if (cloudAnchorId.size() > kMaxIdLength || !IdCharactersOk(cloudAnchorId)) {
        Fail(t, CloudAnchorState::ErrorCloudIdNotFound, "no anchor is named like that");
        return Add(std::move(t));
    }
    NeedEarth();
    const CloudTaskId id = Add(std::move(t));
    // A std::map keeps references to its elements valid when others are added, so `task` stays
    // usable through the calls below.
    Task& task = tasks_[id];
    auto known = remembered_.find(cloudAnchorId);
    // A record remembered at second 100 still serves at 159; at 160 a new request goes out, and
    // its answer replaces the entry.
    if (known != remembered_.end() && clock_() - known->second.at < kRememberSeconds) {
        // An entry without a record means the server did not know the identifier, so the task
        // fails at once without a request.
        if (!known->second.record) {
            task.status.state = CloudAnchorState::ErrorCloudIdNotFound;
            return id;
        }
        task.record = known->second.record;
        task.sent = true;
        Tick();
        return id;
    }
    // The fetch does not wait for the Earth, so the download and the localisation run side by
    // side.
    SendResolve(id, task);
    return id;
}

// An unknown or released identifier gives a default status, not an error.
CloudAnchorTaskStatus ServerCloudAnchors::GetTask(CloudTaskId task) const {
    auto it = tasks_.find(task);
    return it == tasks_.end() ? CloudAnchorTaskStatus{} : it->second.status;
}

// A task that has ended keeps its result. A cancelled one stays in tasks_ with state None, so its
// status can be read until ReleaseTask.
void ServerCloudAnchors::CancelTask(CloudTaskId task) {
    auto it = tasks_.find(task);
    if (it == tasks_.end() || it->second.status.state != CloudAnchorState::TaskInProgress) return;
    if (it->second.request) http_.Cancel(it->second.request);
    it->second.request = 0;
    it->second.status.state = CloudAnchorState::None;
    it->second.status.cancelled = true;
}

// Drops the task in whatever state it is. An anchor it already made is not removed here.
void ServerCloudAnchors::ReleaseTask(CloudTaskId task) {
    auto it = tasks_.find(task);
    if (it == tasks_.end()) return;
    if (it->second.request) http_.Cancel(it->second.request);
    tasks_.erase(it);
}

CloudAnchorState ServerCloudAnchors::StateForFailure(const HttpResponse& response) {
    switch (response.status) {
        case 404:
            return CloudAnchorState::ErrorCloudIdNotFound;
        case 401:
        case 403:
            return CloudAnchorState::ErrorNotAuthorized;
        case 429:
            return CloudAnchorState::ErrorResourceExhausted;
        default:
            break;
    }
    // The statuses with a state of their own are handled above, so this takes the other refusals,
    // 400 or 422 for instance. Everything outside 400...499, such as 503, falls through to
    // unavailable.
    if (response.status >= 400 && response.status < 500) return CloudAnchorState::ErrorInternal;
    return CloudAnchorState::ErrorHostingServiceUnavailable;
}

// Tick calls this only when the Earth is tracked, so `earth` is used without a null test. Anchor,
// camera and Earth pose are all read now, not when hosting was asked for, so that they describe
// the same moment.
void ServerCloudAnchors::SendHost(CloudTaskId id, Task& task) {
    IARFramework* framework = framework_();
    IAREarth* earth = earth_();
    std::optional<ARAnchorData> anchor = framework ? framework->GetAnchor(task.localAnchor) : std::nullopt;
    if (!anchor) return Fail(task, CloudAnchorState::ErrorInternal, "the anchor to host went away");
    const std::optional<CloudAnchorServer> server = server_();
    if (!server) return Fail(task, CloudAnchorState::ErrorNotAuthorized, "not signed in to the story server");
    const Pose camera = framework->cameraPose();
    CloudAnchorRecord record;
    record.host = earth->CameraGeospatialPose();
    const Quat toCamera = glm::inverse(camera.rotation);
    // The offset in session space is turned back by the camera's rotation: an unrotated camera at
    // (1, 0, 0) and an anchor at (1, 0, -2) give (0, 0, -2). Session coordinates mean nothing on
    // another device, but this relative pose does.
    record.anchorInHost = {toCamera * (anchor->pose.position - camera.position),
                           glm::normalize(toCamera * anchor->pose.rotation)};
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = Trimmed(server->baseUrl) + "/api/cloud-anchors";
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + server->token}};
    request.body = CloudAnchorHostBody(record, task.ttlDays);
    // Keeps Tick from posting the task a second time.
    task.sent = true;
    task.request = http_.Start(std::move(request), [this, id](HttpResponse&& r) { OnHosted(id, std::move(r)); });
}

void ServerCloudAnchors::OnHosted(CloudTaskId id, HttpResponse&& response) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    Task& task = it->second;
    task.request = 0;
    if (!response.ok)
        return Fail(task, StateForFailure(response),
                    "hosting failed: " + (response.error.empty() ? std::string("no answer") : response.error));
    const std::optional<Json> doc = ParseJson(response.body);
    const std::optional<std::string> anchorId = doc ? JsonString(JsonPath(*doc, {"data", "id"})) : std::nullopt;
    // The same rules as in ResolveCloudAnchor, so an identifier reported as hosted is one that can
    // be resolved later.
    if (!anchorId || anchorId->empty() || anchorId->size() > kMaxIdLength || !IdCharactersOk(*anchorId))
        return Fail(task, CloudAnchorState::ErrorInternal, "the story server's answer to hosting holds no identifier");
    IARFramework* framework = framework_();
    // The local anchor may have gone while the request was under way. The server has the record by
    // then, so the task still succeeds, only with kInvalidTrackableId as its anchor.
    std::optional<ARAnchorData> local = framework ? framework->GetAnchor(task.localAnchor) : std::nullopt;
    task.status.state = CloudAnchorState::Success;
    task.status.cloudAnchorId = *anchorId;
    // The hosted anchor stays where the local one was.
    task.status.anchor = local ? framework->AddAnchor(local->pose) : kInvalidTrackableId;
    log_.Info("Cloud anchor hosted on the story server: " + *anchorId);
}

// Expects an identifier that passed IdCharactersOk, because it goes into the path unescaped.
void ServerCloudAnchors::SendResolve(CloudTaskId id, Task& task) {
    const std::optional<CloudAnchorServer> server = server_();
    if (!server) return Fail(task, CloudAnchorState::ErrorNotAuthorized, "not signed in to the story server");
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = Trimmed(server->baseUrl) + "/api/cloud-anchors/" + task.status.cloudAnchorId;
    request.headers = {{"Authorization", "Bearer " + server->token}};
    task.sent = true;
    const std::string anchorId = task.status.cloudAnchorId;
    task.request = http_.Start(std::move(request),
                               [this, id, anchorId](HttpResponse&& r) { OnResolved(id, anchorId, std::move(r)); });
}

void ServerCloudAnchors::OnResolved(CloudTaskId id, const std::string& anchorId, HttpResponse&& response) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    Task& task = it->second;
    task.request = 0;
    if (!response.ok) {
        const CloudAnchorState state = StateForFailure(response);
        // Only "not found" is remembered. Other failures, such as a lost connection or an expired
        // sign-in, may pass, so the next resolve asks the server again.
        if (state == CloudAnchorState::ErrorCloudIdNotFound) remembered_[anchorId] = {std::nullopt, clock_()};
        return Fail(task, state,
                    "resolving " + anchorId +
                        " failed: " + (response.error.empty() ? std::string("no answer") : response.error));
    }
    task.record = ParseCloudAnchorRecord(response.body);
    if (!task.record)
        return Fail(task, CloudAnchorState::ErrorInternal,
                    "the story server's record of " + anchorId + " does not read");
    remembered_[anchorId] = {task.record, clock_()};
    // Places the anchor right away when the Earth is tracked; otherwise the record waits in the
    // task for a later Tick.
    Tick();
}

// Needs task.record to be set, which Tick checks beforehand. A failure to make the anchor is
// final; the task is not tried again.
void ServerCloudAnchors::Place(Task& task) {
    const EarthPlace place = AnchorPlaceOnEarth(*task.record);
    IAREarth* earth = earth_();
    const TrackableId anchor =
        earth ? earth->AddGeospatialAnchor(place.latitude, place.longitude, place.altitude, place.eunRotation)
              : kInvalidTrackableId;
    if (anchor == kInvalidTrackableId)
        return Fail(task, CloudAnchorState::ErrorInternal,
                    task.status.cloudAnchorId + " cannot be resolved here: no anchor can be made on the Earth");
    task.status.state = CloudAnchorState::Success;
    task.status.anchor = anchor;
    log_.Info("Cloud anchor resolved from the story server: " + task.status.cloudAnchorId);
}

// SendHost, Place and Fail change tasks in place and neither add nor erase any, which the loop
// over tasks_ relies on.
void ServerCloudAnchors::Tick() {
    const double now = clock_();
    const bool tracked = EarthTracked();
    for (auto& [id, t] : tasks_) {
        // A task with a request in flight is skipped, so the time limit does not cut off a slow
        // answer.
        if (t.status.state != CloudAnchorState::TaskInProgress || t.request) continue;
        // A host is ready until it has been sent, a resolve once it has its record.
        const bool ready = t.host ? !t.sent : t.record.has_value();
        if (!ready) continue;
        if (tracked) {
            if (t.host)
                SendHost(id, t);
            else
                Place(t);
        } else if (now - t.startedAt > kLocaliseWaitSeconds) {
            // The wait counts from the start of the task, download included: a record that arrives
            // after 40 s with no Earth tracked fails at once.
            Fail(t, CloudAnchorState::ErrorInternal,
                 (t.host ? std::string("the anchor cannot be hosted here")
                         : t.status.cloudAnchorId + " cannot be resolved here") +
                     ": the Earth is not found well enough (point the camera at buildings and move)");
        }
    }
}

// The HTTP client has to be among the services already, since it is dereferenced here. The
// callbacks keep a pointer to the engine, which must outlive them.
ServerCloudAnchors& InstallServerCloudAnchors(Engine& engine,
                                              std::function<std::optional<CloudAnchorServer>()> server) {
    Engine* e = &engine;
    auto& anchors =
        static_cast<ServerCloudAnchors&>(engine.services().Set<IARCloudAnchors>(std::make_unique<ServerCloudAnchors>(
            *engine.services().Get<HttpClient>(), [e] { return e->services().Get<IARFramework>(); },
            [e] { return e->services().Get<IAREarth>(); }, std::move(server), [e] { return e->time().unscaledTime(); },
            engine.log())));
    engine.AddFramePump([e] {
        // The service is looked up every frame instead of captured, so the pump does nothing once
        // another implementation has taken its place.
        if (auto* a = dynamic_cast<ServerCloudAnchors*>(e->services().Get<IARCloudAnchors>())) a->Tick();
    });
    return anchors;
}

}  // namespace vesk
