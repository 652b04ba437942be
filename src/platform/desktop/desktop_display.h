#pragma once
// The desktop window as the app's screen. The window stays as the user
// opened it (portrait by default, any shape when resized): an orientation
// the app asks for is recorded, not applied, since turning a desktop window
// would only letterbox the phone's canvas. The frame rate the app asks for
// caps the frame loop, under the --fps cap the user gave.
#include "platform/services/display.h"

namespace vesk {

class DesktopDisplay final : public RecordedDisplay {
public:
    using RecordedDisplay::RecordedDisplay;

    // Seconds per frame for a user cap of `userFramesPerSecond`: the lower of
    // that cap and the app's target frame rate.
    double FramePeriod(double userFramesPerSecond) const;
};

}  // namespace vesk
