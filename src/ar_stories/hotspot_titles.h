#pragma once
// A title over each hotspot of an AR scene: a label on the canvas that
// follows its hotspot's place on screen every frame, the story's title on a
// dark card, hidden while the hotspot is behind the camera and removed with
// it. Labels take no touches, so a tap still reaches the hotspot.
#include <map>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/component_ref.h"

namespace vesk {

class KGSceneController;

class HotspotTitles : public Component {
public:
    static constexpr float kLift = 0.12f;  // metres above the hotspot's centre
    KGSceneController* controller = nullptr;
    SceneObject* canvas = nullptr;  // the labels' parent; a full-screen canvas

protected:
    void LateUpdate() override;

private:
    std::map<std::string, SceneObjectRef> labels_;  // by hotspot name
};

}  // namespace vesk
