#pragma once
// The move tool: three handles "XAxis", "YAxis" and "ZAxis", each with a
// collider; dragging a handle with one finger moves the tool (and whatever
// is attached to it) along its own axis, 0.001 units per pixel, with signs
// that follow where the camera looks from.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace vesk {

class SceneObject;
struct Touch;

class DragAxis : public Component {
public:
    bool isDragging = false;
    SceneObject* selectedObject = nullptr;
    Vec2 touchStartPosition{0};
    float speed = 0.001f;
    SceneObject* arCameraTransform = nullptr;

    // One frame's touch (public for tests).
    void HandleTouch(const Touch& touch);
    // The move along the selected handle for a drag from touchStartPosition to `position`.
    void DragTo(Vec2 position);

protected:
    void Start() override;
    void Update() override;
};

}  // namespace vesk
