#pragma once
// The controller of the "ARLab" developer scene: the stories around the
// simulated position become the node table, as in the AR scenes, and every
// node's hotspot stands on a line across the view 2 m in front of where the
// camera started, one metre apart, with its model 0.1 s later; a move tool
// stands nearby. Taps, icons, the info box, read more and the move tool can
// be tried without anchors. A tap on a detected plane (away from the
// hotspots) places a local anchor with a marker; "HostButton" hosts it as a
// cloud anchor whose identifier is kept in the preferences, and
// "ResolveButton" resolves the kept identifier, also in a later run.
#include "ar_stories/kg_scene_controller.h"
#include "platform/ar/ar_types.h"
#include "platform/engine/component_ref.h"

namespace vesk {

class ARAnchor;
class ARAnchorManager;
class ARRaycastManager;
class RectTransform;

class ARLabController : public KGSceneController {
public:
    static constexpr float kLineDistance = 2.0f;  // metres ahead of the start pose
    static constexpr float kLineDrop = 0.3f;      // metres below the camera
    static constexpr float kSpacing = 1.0f;       // metres between hotspots

    Template storyHotspotTemplate;
    Template placeHotspotTemplate;
    Template moveToolTemplate;
    SceneObject* arCamera = nullptr;
    ARRaycastManager* raycastManager = nullptr;
    ARAnchorManager* anchorManager = nullptr;
    Template markerTemplate;
    static constexpr const char* kCloudAnchorKey = "ARLabCloudAnchor";

    Pose startPose;  // the camera's pose when the scene started
    // The story picker around the node list: opened and closed on demand, as
    // tall as its rows up to pickerMaxHeight (then they scroll).
    RectTransform* picker = nullptr;
    float pickerMaxHeight = 720;

    Vec3 HotspotPosition(int index) const;
    SceneObject* PlaceHotspot(int index);
    void OnSaveKGClicked();
    void OnStoryPickerClicked();
    // Places the local anchor where a screen point meets a detected plane.
    bool PlaceAnchor(Vec2 screenPoint);
    void OnHostClicked();
    void OnResolveClicked();

protected:
    void Start() override;
    void Update() override;
    void OnNodeTableReplaced() override;
    void OnNodeStored(const std::shared_ptr<KGNode>& node, int index) override;
    void OnNodeTableBuilt() override;

private:
    Routine LocationStartup();
    Routine HostAnchor();
    Routine ResolveAnchor(std::string id);
    ComponentRef<ARAnchor> anchor_;
    bool hosting_ = false;
    void ClearHotspots();
};

}  // namespace vesk
