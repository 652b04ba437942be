/*
 * Turns the first touch into moves of the tool. A ray cast when the touch begins picks the handle,
 * each move event shifts the tool by the step since the last position, and the end of the touch
 * drops the handle. The selected handle's name decides the axis and its rotation the direction.
 */
#include "ar_stories/drag_axis.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"

namespace vesk {
namespace {
float Sign(float a, float b) {
    return std::abs(a - b) < 180 ? 1.0f : -1.0f;
}

bool IsSelfOrDescendant(const SceneObject* o, const SceneObject& root) {
    for (; o; o = o->parent())
        if (o == &root) return true;
    return false;
}
}  // namespace

void DragAxis::Start() {
    if (Camera* cam = Camera::main(scene())) arCameraTransform = &cam->gameObject();
}

void DragAxis::Update() {
    Input& input = engine().input();
    if (input.touchCount() > 0) HandleTouch(input.GetTouch(0));
}

void DragAxis::HandleTouch(const Touch& touch) {
    switch (touch.phase) {
        case TouchPhase::Began: {
            Camera* cam = Camera::main(scene());
            RaycastHit hit;
            if (cam && Physics::Raycast(scene(), cam->ScreenPointToRay(touch.position), hit) &&
                IsSelfOrDescendant(hit.object(), gameObject())) {
                isDragging = true;
                selectedObject = hit.object();
                touchStartPosition = touch.position;
            }
            break;
        }
        case TouchPhase::Moved:
            if (isDragging && selectedObject) {
                DragTo(touch.position);
                // DragTo leaves the start position alone, so it advances here; otherwise each
                // event would add the whole drag again.
                touchStartPosition = touch.position;
            }
            break;
        case TouchPhase::Ended:
            isDragging = false;
            selectedObject = nullptr;
            break;
        case TouchPhase::Stationary:
        case TouchPhase::Canceled:
            break;
    }
}

void DragAxis::DragTo(Vec2 position) {
    if (!selectedObject) return;
    SceneObject& tool = gameObject();
    const Vec3 cam = arCameraTransform ? arCameraTransform->eulerAngles() : Vec3(0);
    const Vec3 obj = tool.eulerAngles();
    // With the tool's yaw at 0, a camera yaw of 0 gives 90 and +1, while 180 gives 270 and -1: the
    // same swipe is reversed when seen from behind.
    const float sX = Sign(Repeat360(cam.y + 90), obj.y);
    const float sY = Sign(cam.x, obj.x);
    const float sZ = Sign(cam.y, obj.y);
    const Vec2 d = position - touchStartPosition;
    const float h = glm::length(d);
    const Vec2 u = h > 0.00001f ? d / h : Vec2(0);
    // The screen direction taken as a world direction, in the handle's frame.
    const Vec3 l = glm::inverse(selectedObject->rotation()) * Vec3(u.x, u.y, 0);
    const std::string& name = selectedObject->name();
    // Only the sign of l is used and the distance is the full drag length: 3 by 4 pixels gives 5 *
    // 0.001 = 0.005 units.
    if (name == "XAxis")
        tool.Translate(tool.right() * ((l.x >= 0 ? h : -h) * speed * sX));
    else if (name == "YAxis")
        tool.Translate(tool.up() * ((l.y >= 0 ? h : -h) * speed * sY));
    else if (name == "ZAxis")
        tool.Translate(tool.forward() * (h * (l.x >= 0 ? -1.0f : 1.0f) * speed * sZ));
}

}  // namespace vesk
