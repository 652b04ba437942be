#pragma once
// A connection icon of a hotspot: one related story of the hotspot's node.
// A tap shows that story in the hotspot info box. Serves both AR scenes: it
// looks for the outdoor scene controller first.
#include "platform/engine/component.h"
#include "platform/ui/collider_tap.h"

namespace vesk {

class KGSceneController;
class SceneObject;

class Connection : public Component, public TapHandler {
public:
    int HotspotID = -1;     // node index of the hotspot owning the icon
    int ConnectionID = -1;  // the related story's position in the node's neighbour arrays
    KGSceneController* indoor = nullptr;
    KGSceneController* outdoor = nullptr;
    SceneObject* cont = nullptr;
    bool inOrOut = true;

    void OnTap() override;

protected:
    void Start() override;
};

}  // namespace vesk
