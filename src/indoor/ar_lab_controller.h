#pragma once
// The controller of the "ARLab" developer scene: the stories around the
// simulated position become the node table, as in the AR scenes, and every
// node's hotspot stands on a line across the view 2 m in front of where the
// camera started, one metre apart, with its model 0.1 s later; a move tool
// stands nearby. Taps, icons, the info box, read more and the move tool can
// be tried without anchors.
#include "indoor/kg_scene_controller.h"
#include "platform/ar_types.h"

namespace vesk {

class ARLabController : public KGSceneController {
public:
    static constexpr float kLineDistance = 2.0f;  // metres ahead of the start pose
    static constexpr float kLineDrop = 0.3f;      // metres below the camera
    static constexpr float kSpacing = 1.0f;       // metres between hotspots

    Template storyHotspotTemplate;
    Template placeHotspotTemplate;
    Template moveToolTemplate;
    SceneObject* arCamera = nullptr;

    Pose startPose;  // the camera's pose when the scene started

    Vec3 HotspotPosition(int index) const;
    SceneObject* PlaceHotspot(int index);
    void OnSaveKGClicked();

protected:
    void Start() override;
    void OnNodeTableReplaced() override;
    void OnNodeStored(const std::shared_ptr<KGNode>& node, int index) override;

private:
    Routine LocationStartup();
    void ClearHotspots();
};

}  // namespace vesk
