#pragma once
// The desktop program's renderer check scene, "RenderCheck".
#include "platform/engine/scene_manager.h"

namespace vesk {
void RegisterRenderCheckScene(SceneManager& scenes);
}  // namespace vesk
