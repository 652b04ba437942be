#pragma once
// Dragging a map around inside its view: a finger that goes down on the map
// (its picture or a marker, not a control over it) and moves moves the map
// with it. The map stays over the view where it is larger than the view and
// centred where it is smaller. Put it on the view; `content` is the map.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"

namespace vesk {

class RectTransform;

class MapPanner : public Component {
public:
    static constexpr float kDragThreshold = 12.0f;  // screen pixels, as the UI's own drags

    RectTransform* content = nullptr;
    Event<> onMoved;  // once per drag, when it starts moving the map

    // Shows the point `offset` (from the content's centre, x right, y up) in
    // the middle of the view, as far as the map reaches.
    void CenterOn(Vec2 offset);
    // Keeps the content within the limits (after the content changed size).
    void Clamp();

protected:
    void Update() override;

private:
    bool OverContent(Vec2 screenPoint) const;

    bool pressed_ = false;
    bool dragging_ = false;
    int fingerId_ = -1;
    Vec2 start_{0};
};

}  // namespace vesk
