#pragma once
// The hotspot of a story: it faces the camera, grows with its depth in front
// of the camera so that it keeps about the same size on screen, and on a tap
// opens the story in the hotspot info box and unfolds one connection icon
// per related story. Serves both AR scenes: it looks for the indoor scene
// controller first.
//
// Shape (given by the hotspot templates): a collider for taps; the first
// child holds the icons as its children, every one but the last an icon with
// a sprite, a box collider and a Connection; an Animator with the states
// "show_kg_items" and "hide_kg_items".
#include <map>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/ui/collider_tap.h"

namespace vesk {

class KGSceneController;
class SceneObject;

class ARObject : public Component, public TapHandler {
public:
    bool shownConnections = false;
    SceneObject* lookat_camera = nullptr;
    float distance = 0;
    float hotspotscale = 0.025f;
    KGSceneController* outdoorController = nullptr;
    KGSceneController* indoorController = nullptr;
    int nodeID = -1;
    std::vector<SceneObject*> kg_connections;
    SceneObject* cont = nullptr;
    bool isInOrOut = true;
    std::map<std::string, std::string> connectionTypeToResourcePath{
        {"lifeEvents", "triangle_green_white_outline_s"}, {"buildings", "square_red_white_outline_s"},
        {"nature", "circle_blue_white_outline_s"},        {"instance of", "circle_yellow_white_outline_s"},
        {"food", "triangle_green_white_outline_s"},
    };
    static constexpr const char* kIconFolder = "connection_icons/";
    static constexpr const char* kEmptyIcon = "connection_icons/icon_empty";

    // The controller of this hotspot's scene.
    KGSceneController* controller() const { return isInOrOut ? indoorController : outdoorController; }
    // The resource path of a relation type's icon.
    std::string IconFor(const std::string& relationType) const;
    // Shows the icons of the first neighbours of the node (all others hidden).
    void ShowConnections();
    void OnTap() override;

    // Sizing and facing, one frame's worth (public for tests and benchmarks).
    void UpdateScale();
    void FaceCamera();

protected:
    void Start() override;
    void Update() override { UpdateScale(); }
    void LateUpdate() override { FaceCamera(); }
};

}  // namespace vesk
