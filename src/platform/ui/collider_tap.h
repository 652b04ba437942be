#pragma once
// Taps on 3D objects: a component implementing TapHandler receives OnTap
// when a touch begins on its object's collider (the nearest collider under
// the finger, seen through the main camera), unless the touch is on a UI
// control. A scene that wants such taps carries one ColliderTapRouter.
#include "platform/engine/component.h"

namespace vesk {

class TapHandler {
public:
    virtual ~TapHandler() = default;
    virtual void OnTap() = 0;
};

class ColliderTapRouter : public Component {
protected:
    void Update() override;
};

}  // namespace vesk
