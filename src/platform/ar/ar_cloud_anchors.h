#pragma once
// Cloud anchors as the platform offers them: hosting a local anchor on the
// cloud service for a number of days, resolving a hosted anchor by its
// identifier in a later session, and the feature-map quality that tells
// whether the surroundings of the camera are mapped well enough to host.
//
// Hosting and resolving are tasks that run inside the framework; the app
// polls their status on the frame loop. The ARAnchorManager component wraps
// them into cloud-anchor objects and host promises.
#include <cstdint>
#include <string>

#include "platform/ar/ar_types.h"

namespace vesk {

using CloudTaskId = std::uint64_t;

struct CloudAnchorTaskStatus {
    CloudAnchorState state = CloudAnchorState::None;  // TaskInProgress while it runs
    std::string cloudAnchorId;                        // the hosted or resolved identifier
    TrackableId anchor = kInvalidTrackableId;         // the anchor whose pose the framework tracks (on success)
    bool cancelled = false;
    // True when the task was refused at once (its state is the error).
    bool refused = false;
};

class IARCloudAnchors {
public:
    virtual ~IARCloudAnchors() = default;

    // How well the camera's surroundings are mapped for hosting, seen from
    // `cameraPose` (session space).
    virtual FeatureMapQuality EstimateFeatureMapQualityForHosting(const Pose& cameraPose) = 0;

    // Starts hosting a local anchor, kept `ttlDays` days (1 to 365). Always
    // gives a task; one that cannot start is finished at once with its error
    // state and `refused` set.
    virtual CloudTaskId HostCloudAnchor(TrackableId localAnchor, int ttlDays) = 0;
    // Starts resolving an identifier (refused at once when it is empty).
    virtual CloudTaskId ResolveCloudAnchor(const std::string& cloudAnchorId) = 0;

    // The task's status; an unknown task reads as state None.
    virtual CloudAnchorTaskStatus GetTask(CloudTaskId task) const = 0;
    // Stops a running task; it then stays in state None with `cancelled` set.
    virtual void CancelTask(CloudTaskId task) = 0;
    // Forgets a finished task.
    virtual void ReleaseTask(CloudTaskId task) = 0;
};

}  // namespace vesk
