/*
 * Keeps what an app asks of the screen and turns each change into one event line. The setters
 * compare with the stored value first, store the new one, then pass a short text to Report, so
 * asking twice for the same thing stays silent.
 */
#include "platform/services/display.h"

#include <string>

#include "platform/engine/engine.h"

namespace vesk {

const char* ToString(ScreenOrientation orientation) {
    switch (orientation) {
        case ScreenOrientation::Portrait:
            return "Portrait";
        case ScreenOrientation::PortraitUpsideDown:
            return "PortraitUpsideDown";
        case ScreenOrientation::LandscapeLeft:
            return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight:
            return "LandscapeRight";
        case ScreenOrientation::AutoRotation:
            return "AutoRotation";
    }
    // Reached only by a value outside the enum.
    return "AutoRotation";
}

namespace {
// Index of a fixed orientation in the autorotation table; -1 for AutoRotation.
int Slot(ScreenOrientation o) {
    // The casts give Portrait 0 up to LandscapeRight 3, the four indexes of autorotation_;
    // AutoRotation would be 4, past its end.
    return o == ScreenOrientation::AutoRotation ? -1 : static_cast<int>(o);
}
}  // namespace

void RecordedDisplay::SetAutorotation(ScreenOrientation orientation, bool allowed) {
    const int slot = Slot(orientation);
    // The slot test must come first, as it guards the index.
    if (slot < 0 || autorotation_[static_cast<std::size_t>(slot)] == allowed) return;
    autorotation_[static_cast<std::size_t>(slot)] = allowed;
    Report(std::string("autorotation ") + ToString(orientation) + (allowed ? " on" : " off"));
}

bool RecordedDisplay::autorotation(ScreenOrientation orientation) const {
    const int slot = Slot(orientation);
    return slot >= 0 && autorotation_[static_cast<std::size_t>(slot)];
}

void RecordedDisplay::SetOrientation(ScreenOrientation orientation) {
    if (orientation_ == orientation) return;
    orientation_ = orientation;
    Report(std::string("orientation ") + ToString(orientation));
}

void RecordedDisplay::SetTargetFrameRate(int framesPerSecond) {
    // One stored value for every "default" request: 0 after -5 is no change and reports nothing.
    if (framesPerSecond <= 0) framesPerSecond = -1;
    if (frameRate_ == framesPerSecond) return;
    frameRate_ = framesPerSecond;
    Report(framesPerSecond > 0 ? "frame rate " + std::to_string(framesPerSecond) : std::string("frame rate default"));
}

void RecordedDisplay::Report(const std::string& what) const {
    // The display also works without an event bus; changes are then only stored.
    if (events_) events_->Emit("display", what);
}

IDisplay* Display(Engine& engine) {
    return engine.services().Get<IDisplay>();
}

}  // namespace vesk
