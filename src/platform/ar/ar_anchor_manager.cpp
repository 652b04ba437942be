/*
 * Turns anchors held by the AR framework into scene objects and carries their poses and states
 * over frame by frame. The manager asks the framework for an anchor or cloud task, makes an object
 * for it under the session origin and records a reference, which its Update then polls. Ownership
 * follows the object: destroying it runs OnDestroy, which gives the anchor or task back. Host
 * promises involve no object; their copies share one task record that releases the framework's
 * task when the last copy goes.
 */
#include "platform/ar/ar_anchor_manager.h"

#include <algorithm>

#include "platform/ar/ar_framework.h"
#include "platform/ar/ar_geospatial.h"
#include "platform/ar/ar_plane_manager.h"
#include "platform/ar/ar_session_components.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

namespace vesk {

// --- ARAnchor ----------------------------------------------------------------

Pose ARAnchor::pose() const {
    return {gameObject().position(), gameObject().rotation()};
}

void ARAnchor::OnDestroy() {
    if (IARFramework* ar = ARPlatform(engine()); ar && trackableId != kInvalidTrackableId)
        ar->RemoveAnchor(trackableId);
}

// --- ARCloudAnchor -----------------------------------------------------------

CloudAnchorState ARCloudAnchor::cloudAnchorState() {
    // Polls first, so the answer is current even between two manager updates. Reading the state
    // can therefore also move the object or start the failure clock.
    Refresh();
    return state_;
}

const std::string& ARCloudAnchor::cloudAnchorId() {
    Refresh();
    return cloudAnchorId_;
}

Pose ARCloudAnchor::pose() const {
    return {gameObject().position(), gameObject().rotation()};
}

void ARCloudAnchor::Refresh() {
    IARCloudAnchors* cloud = ARCloudPlatform(engine());
    // OnDestroy releases the task, so a destroyed handle keeps its last state instead of asking
    // about a forgotten task.
    if (!cloud || destroyed()) return;
    CloudAnchorTaskStatus s = cloud->GetTask(task_);
    state_ = s.state;
    // An identifier once received is kept even if a later status carries none.
    if (!s.cloudAnchorId.empty()) cloudAnchorId_ = s.cloudAnchorId;
    anchor_ = s.anchor;
    // Only a successful task with a tracked anchor moves the object; until then it stays where it
    // was created.
    if (state_ == CloudAnchorState::Success && anchor_ != kInvalidTrackableId && manager_) {
        if (IARFramework* ar = ARPlatform(engine()))
            if (auto a = ar->GetAnchor(anchor_)) manager_->PlaceObject(gameObject(), a->pose);
    }
    // Negative means no error seen yet. Stamping only the first sighting keeps repeated polls from
    // extending the failed handle's lifetime.
    if (IsError(state_) && failedAt_ < 0) failedAt_ = engine().time().unscaledTime();
}

void ARCloudAnchor::OnDestroy() {
    IARCloudAnchors* cloud = ARCloudPlatform(engine());
    if (!cloud || task_ == 0) return;
    // The status is read before the release because the framework then forgets the task, and the
    // anchor's id is still needed for the last step.
    CloudAnchorTaskStatus s = cloud->GetTask(task_);
    if (s.state == CloudAnchorState::TaskInProgress) cloud->CancelTask(task_);
    cloud->ReleaseTask(task_);
    if (IARFramework* ar = ARPlatform(engine()); ar && s.anchor != kInvalidTrackableId) ar->RemoveAnchor(s.anchor);
}

// --- HostCloudAnchorPromise --------------------------------------------------

HostCloudAnchorPromise::Task::~Task() {
    if (id == 0) return;
    // The reference is weak, so a promise that outlives the framework simply has nothing left to
    // release.
    if (auto framework = cloud.lock()) {
        if (framework->GetTask(id).state == CloudAnchorState::TaskInProgress) framework->CancelTask(id);
        framework->ReleaseTask(id);
    }
}

// The promise's own cancel flag is tested before the framework is asked, so a cancelled promise
// stays Cancelled even after the service is gone. Without a task or service it reads Done, which
// keeps a waiting routine from hanging.
PromiseState HostCloudAnchorPromise::State() const {
    if (!task_) return PromiseState::Done;
    if (task_->cancelled) return PromiseState::Cancelled;
    std::shared_ptr<IARCloudAnchors> cloud = task_ ? task_->cloud.lock() : nullptr;
    if (!cloud || task_->id == 0) return PromiseState::Done;
    CloudAnchorTaskStatus s = cloud->GetTask(task_->id);
    if (s.cancelled) return PromiseState::Cancelled;
    return s.state == CloudAnchorState::TaskInProgress ? PromiseState::Pending : PromiseState::Done;
}

HostCloudAnchorResult HostCloudAnchorPromise::Result() const {
    if (State() != PromiseState::Done) return {};
    std::shared_ptr<IARCloudAnchors> cloud = task_ ? task_->cloud.lock() : nullptr;
    // Done without a task to ask means there is no outcome to read, so it is reported as an
    // internal error rather than as state None.
    if (!task_ || !cloud || task_->id == 0) return {CloudAnchorState::ErrorInternal, {}};
    CloudAnchorTaskStatus s = cloud->GetTask(task_->id);
    return {s.state, s.cloudAnchorId};
}

void HostCloudAnchorPromise::Cancel() {
    if (!task_ || task_->cancelled) return;
    // The running task must be stopped before the flag is set: once the flag is up, State answers
    // Cancelled and this test would never pass. Cancelling a finished request only sets the flag,
    // after which Result is empty.
    if (State() == PromiseState::Pending)
        if (auto cloud = task_->cloud.lock()) cloud->CancelTask(task_->id);
    task_->cancelled = true;
}

WaitUntil HostCloudAnchorPromise::WaitForCompletion() const {
    // The condition holds a copy, which keeps the shared task alive for as long as the routine
    // waits. Cancelling ends the wait too.
    HostCloudAnchorPromise self = *this;
    return WaitUntil([self] { return self.State() != PromiseState::Pending; });
}

// --- ARAnchorManager ---------------------------------------------------------

void ARAnchorManager::PlaceObject(SceneObject& o, const Pose& sessionPose) const {
    // Anchor objects are children of the origin: their local pose is the session pose.
    if (o.parent() && sessionOrigin && o.parent() == &sessionOrigin->trackablesParent()) {
        o.localPosition = sessionPose.position;
        o.localRotation = sessionPose.rotation;
        return;
    }
    // An object that does not hang directly under the origin's trackables needs the pose in world
    // space. With no origin set, session space and world space are taken as the same.
    Pose world = sessionOrigin ? sessionOrigin->SessionToWorld(sessionPose) : sessionPose;
    o.setPosition(world.position);
    o.setRotation(world.rotation);
}

SceneObject& ARAnchorManager::CreateTrackableObject(const std::string& name) {
    SceneObject* parent = sessionOrigin ? &sessionOrigin->trackablesParent() : nullptr;
    return scene().CreateObject(name, parent);
}

// Registers a new anchor for the per-frame updates and fills it from the framework at once, so the
// caller gets a placed object unless its first pose is deferred.
ARAnchor& ARAnchorManager::Track(ARAnchor& anchor, TrackableId id) {
    anchor.trackableId = id;
    anchor.createdFrame_ = engine().time().frameCount();
    if (IARFramework* ar = ARPlatform(engine()))
        if (auto a = ar->GetAnchor(id)) {
            anchor.trackingState = a->trackingState;
            anchor.attachedPlane = a->attachedPlane;
            if (!anchor.deferFirstPose_) PlaceObject(anchor.gameObject(), a->pose);
        }
    anchors_.emplace_back(&anchor);
    return anchor;
}

ARAnchor* ARAnchorManager::AttachAnchor(ARPlane* plane, const Pose& pose) {
    IARFramework* ar = ARPlatform(engine());
    if (!ar || !plane) return nullptr;
    // Callers pass world poses, while the framework works in session space.
    Pose session = sessionOrigin ? sessionOrigin->WorldToSession(pose) : pose;
    TrackableId id = ar->AttachAnchor(plane->trackableId, session);
    // Checked before any object is created, so a failed request leaves nothing behind in the
    // scene.
    if (id == kInvalidTrackableId) return nullptr;
    SceneObject& o = CreateTrackableObject("ARAnchor " + std::to_string(id));
    return &Track(o.AddComponent<ARAnchor>(), id);
}

ARAnchor* ARAnchorManager::AddAnchor(const Pose& pose) {
    IARFramework* ar = ARPlatform(engine());
    if (!ar) return nullptr;
    Pose session = sessionOrigin ? sessionOrigin->WorldToSession(pose) : pose;
    TrackableId id = ar->AddAnchor(session);
    if (id == kInvalidTrackableId) return nullptr;
    SceneObject& o = CreateTrackableObject("ARAnchor " + std::to_string(id));
    return &Track(o.AddComponent<ARAnchor>(), id);
}

bool ARAnchorManager::RemoveAnchor(ARAnchor* anchor) {
    if (!anchor || anchor->destroyed()) return false;
    scene().Destroy(anchor->gameObject());  // OnDestroy removes it from the framework
    return true;
}

FeatureMapQuality ARAnchorManager::EstimateFeatureMapQualityForHosting(const Pose& cameraWorldPose) const {
    IARCloudAnchors* cloud = ARCloudPlatform(engine());
    if (!cloud) return FeatureMapQuality::Insufficient;
    Pose session = sessionOrigin ? sessionOrigin->WorldToSession(cameraWorldPose) : cameraWorldPose;
    return cloud->EstimateFeatureMapQualityForHosting(session);
}

ARCloudAnchor* ARAnchorManager::MakeCloudAnchor(CloudTaskId task, const std::string& name) {
    SceneObject& o = CreateTrackableObject(name);
    auto& c = o.AddComponent<ARCloudAnchor>();
    c.manager_ = this;
    c.task_ = task;
    cloudAnchors_.emplace_back(&c);
    // Reads the status now, so the handle is up to date before the next Update.
    c.Refresh();
    return &c;
}

ARCloudAnchor* ARAnchorManager::HostCloudAnchor(ARAnchor* anchor, int ttlDays) {
    IARCloudAnchors* cloud = ARCloudPlatform(engine());
    if (!cloud || !anchor || anchor->destroyed()) return nullptr;
    CloudTaskId task = cloud->HostCloudAnchor(anchor->trackableId, ttlDays);
    // No handle will own a refused task, so it has to be released here.
    if (cloud->GetTask(task).refused) {
        cloud->ReleaseTask(task);
        return nullptr;
    }
    return MakeCloudAnchor(task, "ARCloudAnchor");
}

HostCloudAnchorPromise ARAnchorManager::HostCloudAnchorAsync(ARAnchor* anchor, int ttlDays) {
    HostCloudAnchorPromise promise;
    promise.task_ = std::make_shared<HostCloudAnchorPromise::Task>();
    if (auto cloud = engine().services().GetShared<IARCloudAnchors>()) {
        promise.task_->cloud = cloud;
        // A missing or destroyed anchor is passed on as the invalid id. The framework still
        // returns a task, finished with its error, so the promise is Done at once.
        TrackableId id = anchor && !anchor->destroyed() ? anchor->trackableId : kInvalidTrackableId;
        promise.task_->id = cloud->HostCloudAnchor(id, ttlDays);
    }
    return promise;
}

ARCloudAnchor* ARAnchorManager::ResolveCloudAnchorId(const std::string& cloudAnchorId) {
    IARCloudAnchors* cloud = ARCloudPlatform(engine());
    if (!cloud || cloudAnchorId.empty()) return nullptr;
    CloudTaskId task = cloud->ResolveCloudAnchor(cloudAnchorId);
    if (cloud->GetTask(task).refused) {
        cloud->ReleaseTask(task);
        return nullptr;
    }
    return MakeCloudAnchor(task, "ARCloudAnchor " + cloudAnchorId);
}

ARGeospatialAnchor* ARAnchorManager::AddAnchor(double latitude, double longitude, double altitude,
                                               const Quat& eunRotation) {
    IAREarth* earth = AREarthPlatform(engine());
    if (!earth) return nullptr;
    TrackableId id = earth->AddGeospatialAnchor(latitude, longitude, altitude, eunRotation);
    if (id == kInvalidTrackableId) return nullptr;
    SceneObject& o = CreateTrackableObject("ARGeospatialAnchor " + std::to_string(id));
    auto& a = o.AddComponent<ARGeospatialAnchor>();
    // Must be set before Track, which would otherwise place the object right away.
    a.deferFirstPose_ = true;
    Track(a, id);
    return &a;
}

std::vector<ARAnchor*> ARAnchorManager::anchors() const {
    std::vector<ARAnchor*> out;
    for (auto& r : anchors_)
        if (ARAnchor* a = r.get()) out.push_back(a);
    return out;
}

std::vector<ARCloudAnchor*> ARAnchorManager::cloudAnchors() const {
    std::vector<ARCloudAnchor*> out;
    for (auto& r : cloudAnchors_)
        if (ARCloudAnchor* a = r.get()) out.push_back(a);
    return out;
}

void ARAnchorManager::Update() {
    const std::int64_t frame = engine().time().frameCount();
    const double now = engine().time().unscaledTime();
    // Dropping dead references first lets the loop use each pointer without a null test. The cloud
    // anchors below follow the same order.
    std::erase_if(anchors_, [](const ComponentRef<ARAnchor>& r) { return !r; });
    if (IARFramework* ar = ARPlatform(engine())) {
        for (auto& r : anchors_) {
            ARAnchor* a = r.get();
            // Skips a geospatial anchor only in the frame that created it: one made in frame 100
            // gets its first pose in frame 101.
            if (a->deferFirstPose_ && a->createdFrame_ == frame) continue;
            if (auto data = ar->GetAnchor(a->trackableId)) {
                a->trackingState = data->trackingState;
                PlaceObject(a->gameObject(), data->pose);
            } else {
                // The framework no longer knows this anchor; the object stays at its last pose and
                // only its tracking state changes.
                a->trackingState = TrackingState::None;
            }
        }
    }
    std::erase_if(cloudAnchors_, [](const ComponentRef<ARCloudAnchor>& r) { return !r; });
    for (auto& r : cloudAnchors_) {
        ARCloudAnchor* c = r.get();
        c->Refresh();
        // An error first read at 42.0 s removes the object in the first update at 52.0 s or later.
        // Its reference is dropped by the next update's cleanup, so the list does not change
        // during this loop.
        if (c->failedAt_ >= 0 && now - c->failedAt_ >= kFailedCloudAnchorLifetime) scene().Destroy(c->gameObject());
    }
}

}  // namespace vesk
