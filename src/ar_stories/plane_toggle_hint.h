#pragma once
// Keeps the plane toggle's hint ("PlusIcon" and "PlusIconText", which point at
// the toggle and ask to show the planes) off the screen while the toggle itself
// is hidden: once an anchor is placed, and while a curator hosts, moves and
// saves it, the hint would ask for a control that is not there. The scene
// controllers still show and hide the hint with plane display; this only
// takes it away after them, in the same frame.
#include "platform/engine/component.h"

namespace vesk {

class SceneObject;

class PlaneToggleHint : public Component {
public:
    SceneObject* planeToggle = nullptr;
    SceneObject* plusIcon = nullptr;
    SceneObject* plusIconText = nullptr;

protected:
    void LateUpdate() override;
};

}  // namespace vesk
