#pragma once
// The capture scene's cloud anchor: hosts the anchor that was placed (or
// queued) as a cloud anchor kept 365 days, keeps the identifier the service
// returns (the capture upload sends it along), and can resolve that
// identifier back into an anchor in this run. Every step is told on the
// snackbar. The operations are driven by the scene's controls; each frame
// the component checks a running host, and a running resolve at once and
// then every five seconds (a host first: while one runs, a resolve waits).
#include <memory>
#include <optional>
#include <string>

#include "ar_stories/anchor_host_queue.h"
#include "platform/ar/ar_types.h"
#include "platform/engine/component.h"
#include "platform/engine/component_ref.h"
#include "platform/engine/event.h"
#include "platform/engine/scene.h"

namespace vesk {

class ARAnchor;
class ARAnchorManager;
class ARCloudAnchor;
class Camera;
class SceneObject;
class SnackbarTextManager;

// Raised with the resolved anchor's object (its transform).
using AnchorCreatedEvent = Event<SceneObject&>;

class ARCloudAnchorManager : public Component, public AnchorHostQueue {
public:
    static constexpr int kLifetimeDays = 365;

    SnackbarTextManager* snackbarTextManager = nullptr;
    Camera* arCamera = nullptr;
    ARAnchorManager* aRAnchorManager = nullptr;

    ComponentRef<ARAnchor> pendingHostAnchor;
    ComponentRef<ARCloudAnchor> cloudAnchor;       // the running or finished host or resolve
    std::optional<std::string> anchorIdToResolve;  // the last anchor hosted successfully
    bool anchorHostInProgress = false;
    bool anchorResolveInProgress = false;
    float resolveAnchorPassedTimeout = 5.0f;  // seconds between two checks of a resolve
    float safeToResolvePassed = 0;
    std::unique_ptr<AnchorCreatedEvent> anchorCreatedEvent;  // made at start
    // Shown under a resolved anchor, so the user sees where it came back (none: nothing).
    Template resolvedAnchorMarkerTemplate;

    void QueueAnchor(ARAnchor* anchor) override;
    void HostAnchor();
    // Refused with a message while no anchor has been hosted in this run.
    void ResolveAnchor();
    // Forgets the handle (the identifier stays). A host or resolve still
    // running is stopped with it.
    void ClearAnchor();
    Pose GetCameraPose() const;

protected:
    void Start() override;
    void Update() override;

private:
    void Show(const std::string& text);
    void CheckHostProgress();
    void CheckResolveProgress();
};

}  // namespace vesk
