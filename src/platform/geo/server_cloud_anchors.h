#pragma once
// Cloud anchors kept on the story server (its /api/cloud-anchors), for a
// phone whose AR framework has no cloud-anchor service (the browser's).
//
// Hosting sends what the device knows: the camera's pose on the Earth (with
// its accuracies) and the anchor's pose in the camera's frame; the server
// keeps the record for the lifetime asked and gives its identifier.
// Resolving fetches the record and puts the anchor where that pose lands on
// the Earth, as a geospatial anchor through the device's own Earth: so an
// anchor resolves wherever both devices found the Earth well enough, and no
// better than the two localisations together.
//
// Both wait for the Earth to be tracked (kLocaliseWaitSeconds at most); an
// Earth not found well enough by then fails the task (ErrorInternal, and the
// log says the anchor cannot be hosted or resolved here). Server answers map
// onto the interface's states: 404 ErrorCloudIdNotFound (unknown or
// expired), 401/403 ErrorNotAuthorized, 429 ErrorResourceExhausted, another
// refusal ErrorInternal, no answer or a server error
// ErrorHostingServiceUnavailable. A record fetched, or an identifier found
// unknown, is remembered for a while, so a scene that asks again every frame
// sends no request every frame.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ar/ar_cloud_anchors.h"
#include "platform/net/http_client.h"

namespace vesk {

class Engine;
class IAREarth;
class IARFramework;
class Log;

// Where the anchors are kept and who asks: the story server's base URL and
// the signed-in account's token.
struct CloudAnchorServer {
    std::string baseUrl;
    std::string token;
};

// What a record holds: the hosting camera on the Earth and the anchor in its frame.
struct CloudAnchorRecord {
    GeospatialPose host;
    Pose anchorInHost;
};

// Where the anchor of a record lies on the Earth.
struct EarthPlace {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    Quat eunRotation{1, 0, 0, 0};
};
EarthPlace AnchorPlaceOnEarth(const CloudAnchorRecord& record);

// The host request's body, and the record a resolve answer holds (nothing
// when the answer is not one: missing members, numbers that are not).
std::string CloudAnchorHostBody(const CloudAnchorRecord& record, int ttlDays);
std::optional<CloudAnchorRecord> ParseCloudAnchorRecord(std::string_view body);

class ServerCloudAnchors : public IARCloudAnchors {
public:
    static constexpr double kLocaliseWaitSeconds = 30;
    static constexpr double kRememberSeconds = 60;
    static constexpr std::size_t kMaxIdLength = 64;

    // `framework`, `earth`: the AR platform in use (asked each time);
    // `server`: nothing while no account is signed in; `clock`: seconds.
    ServerCloudAnchors(HttpClient& http, std::function<IARFramework*()> framework, std::function<IAREarth*()> earth,
                       std::function<std::optional<CloudAnchorServer>()> server, std::function<double()> clock,
                       Log& log);
    ~ServerCloudAnchors() override;

    FeatureMapQuality EstimateFeatureMapQualityForHosting(const Pose& cameraPose) override;
    CloudTaskId HostCloudAnchor(TrackableId localAnchor, int ttlDays) override;
    CloudTaskId ResolveCloudAnchor(const std::string& cloudAnchorId) override;
    CloudAnchorTaskStatus GetTask(CloudTaskId task) const override;
    void CancelTask(CloudTaskId task) override;
    void ReleaseTask(CloudTaskId task) override;

    // Every frame: sends the hosts whose Earth is found, places the resolved
    // records, fails the tasks that waited too long for the Earth.
    void Tick();

private:
    struct Task {
        bool host = true;
        CloudAnchorTaskStatus status;
        TrackableId localAnchor = kInvalidTrackableId;
        int ttlDays = 0;
        double startedAt = 0;
        RequestId request = 0;
        bool sent = false;
        std::optional<CloudAnchorRecord> record;
    };
    struct Remembered {
        std::optional<CloudAnchorRecord> record;  // nothing: the server does not know it
        double at = 0;
    };
    CloudTaskId Add(Task task);
    CloudTaskId Refuse(CloudAnchorState state, const std::string& why);
    void Fail(Task& task, CloudAnchorState state, const std::string& why);
    void NeedEarth();  // geospatial mode on, where the Earth has it
    bool EarthTracked() const;
    void SendHost(CloudTaskId id, Task& task);
    void SendResolve(CloudTaskId id, Task& task);
    void OnHosted(CloudTaskId id, HttpResponse&& response);
    void OnResolved(CloudTaskId id, const std::string& anchorId, HttpResponse&& response);
    void Place(Task& task);
    static CloudAnchorState StateForFailure(const HttpResponse& response);

    HttpClient& http_;
    std::function<IARFramework*()> framework_;
    std::function<IAREarth*()> earth_;
    std::function<std::optional<CloudAnchorServer>()> server_;
    std::function<double()> clock_;
    Log& log_;
    std::map<CloudTaskId, Task> tasks_;
    std::map<std::string, Remembered> remembered_;
    CloudTaskId next_ = 1;
};

// Makes the story-server anchors the engine's cloud-anchor service (over the
// engine's HTTP client, its AR framework and Earth), ticked every frame.
// `server`: where to and as whom, asked at every host and resolve.
ServerCloudAnchors& InstallServerCloudAnchors(Engine& engine, std::function<std::optional<CloudAnchorServer>()> server);

}  // namespace vesk
