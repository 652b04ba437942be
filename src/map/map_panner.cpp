/*
 * Lets a finger drag the map content inside a smaller view and keeps its edges from being pulled
 * inside. Update follows the first touch from press to release, turning it into a drag once it
 * passes kDragThreshold, while CenterOn moves the content from code. Both end in Clamp, so the
 * same limits hold.
 */
#include "map/map_panner.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk {
namespace {

// How far the content's centre may move from the view's centre along one axis.
float Limit(float contentSize, float viewSize) {
    // Content of 2000 in a view of 1200 may move 400 either way; smaller content gets 0 and stays
    // centred.
    return std::max(0.0f, (contentSize - viewSize) * 0.5f);
}

}  // namespace

// Climbs from the topmost hit to its parents, so a press on a marker counts but one on a card
// outside the content does not.
bool MapPanner::OverContent(Vec2 screenPoint) const {
    Graphic* hit = EventSystem::Of(engine()).RaycastUI(screenPoint);
    if (!hit || !content) return false;
    for (const SceneObject* o = &hit->gameObject(); o; o = o->parent())
        if (o == &content->gameObject()) return true;
    return false;
}

void MapPanner::Clamp() {
    auto* view = gameObject().GetComponent<RectTransform>();
    if (!content || !view) return;
    const Vec2 c = content->size();
    const Vec2 v = view->size();
    const float lx = Limit(c.x, v.x), ly = Limit(c.y, v.y);
    content->anchoredPosition.x = std::clamp(content->anchoredPosition.x, -lx, lx);
    content->anchoredPosition.y = std::clamp(content->anchoredPosition.y, -ly, ly);
}

void MapPanner::CenterOn(Vec2 offset) {
    if (!content) return;
    // Negated because the content moves: a place 300 right of its centre needs a shift of 300 to
    // the left.
    content->anchoredPosition = -offset;
    Clamp();
}

void MapPanner::Update() {
    Input& input = engine().input();
    if (input.touchCount() == 0 || !content) {
        pressed_ = dragging_ = false;
        return;
    }
    const Touch& t = input.GetTouch(0);
    switch (t.phase) {
        case TouchPhase::Began:
            pressed_ = OverContent(t.position);
            dragging_ = false;
            fingerId_ = t.fingerId;
            start_ = t.position;
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: {
            if (!pressed_ || t.fingerId != fingerId_) break;
            Vec2 delta = t.deltaPosition;
            if (!dragging_ && glm::length(t.position - start_) > kDragThreshold) {
                dragging_ = true;
                delta = t.position - start_;  // the way the finger came before the drag began counts too
                onMoved.Invoke();
            }
            if (!dragging_) break;
            const float s = content->scaleFactor();
            // Converts screen distance to canvas units: 60 at a scale factor of 1.5 moves the
            // content 40.
            content->anchoredPosition += delta / (s > 0 ? s : 1.0f);
            Clamp();
            break;
        }
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            pressed_ = dragging_ = false;
            break;
    }
}

}  // namespace vesk
