#pragma once
// The "ServiceTest" scene: the developer panel of the story client.
#include "platform/engine/scene.h"

namespace vesk {

void BuildServiceTestScene(Scene& scene);

}  // namespace vesk
