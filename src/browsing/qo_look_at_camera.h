#pragma once
// Holds a camera reference for the scene; it does nothing with it. Kept so
// scenes built around it keep their wiring: init_camera runs 0.1 s after the
// scene starts and is empty.
#include "platform/engine/component.h"

namespace vesk {

class SceneObject;

class qo_look_at_camera : public Component {
public:
    SceneObject* lookat_camera = nullptr;

    void init_camera() {}

protected:
    void Start() override;
};

}  // namespace vesk
