#pragma once
// The script commands of the desktop program: `screenshot PATH` (the next
// frame drawn, as a PNG), `pick PATH|cancel` (the gallery's next answer),
// `key NAME SECONDS` (a key held through SDL's event queue) and `pose` (the
// AR camera's pose as an event line).
#include <string>
#include <vector>

namespace vesk {

class Engine;
class ZenityGalleryPicker;

// What the commands share with the frame loop.
struct DesktopScriptState {
    std::vector<std::string> screenshots;  // to write after the next frame is drawn
    ZenityGalleryPicker* gallery = nullptr;
};

// `state` must outlive the engine's scripts.
void RegisterDesktopScriptCommands(Engine& engine, DesktopScriptState& state);

}  // namespace vesk
