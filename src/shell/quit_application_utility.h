#pragma once

namespace vesk {

class Engine;

class QuitApplicationUtility {
public:
    // Sends the app to the background; it keeps running in its current scene.
    static void MoveAndroidApplicationToBack(Engine& engine);
};

}  // namespace vesk
