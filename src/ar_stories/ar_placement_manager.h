#pragma once
// Tap-to-place: the first touch that meets the inside of a detected plane
// puts a local anchor there, logs the hit ("Hit location: " and the pose),
// tells the user on the snackbar that the anchor stands, and hands the anchor to the cloud-anchor component as the
// one to host. Once placed, later touches only repeat the raycast.
//
// A touch over a UI control, or a finger that went down on one, belongs to
// the control and places nothing.
#include <optional>
#include <vector>

#include "platform/ar/ar_types.h"
#include "platform/engine/component.h"
#include "platform/engine/scene.h"

namespace vesk {

class ARAnchorManager;
class ARRaycastManager;
class AnchorHostQueue;
class SnackbarTextManager;

class ARPlacementManager : public Component {
public:
    static constexpr const char* kAnchorPlacedText = "Anchor placed where you tapped.";
    SnackbarTextManager* snackbarTextManager = nullptr;
    ARRaycastManager* arRaycastManager = nullptr;
    ARAnchorManager* arAnchorManager = nullptr;
    AnchorHostQueue* arCloudAnchorManager = nullptr;
    // Shown under the placed anchor, so the user sees where it is (none: nothing).
    Template anchorMarkerTemplate;

    // Shared by every raycast of every instance (on this thread).
    static thread_local std::vector<ARRaycastHit> hits;

    Pose hitPos;
    bool positionHasBeenSet = false;

    // The first touch's screen position; false with (0, 0) when there is no touch.
    bool tryGetTouchPosition(Vec2& touchPosition) const;
    Pose getHitPose() const { return hitPos; }

protected:
    void Update() override;

private:
    bool TouchBelongsToUI();
    std::optional<int> uiFinger_;  // the finger that went down on a control
};

}  // namespace vesk
