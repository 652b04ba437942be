#pragma once
// Reports its object on the event bus under the kind "object": "created NAME
// at (x, y, z)" on its first frame (once the object has its final name) and
// "destroyed NAME" when it goes (not when its whole scene is unloaded). Templates of hotspots, models, markers and
// the move tool carry one, so scripts and tests can follow them.
#include "platform/engine/component.h"

namespace vesk {

class ObjectReporter : public Component {
protected:
    void Start() override;
    void OnDestroy() override;

private:
    bool reported_ = false;
};

}  // namespace vesk
