/*
 * Turns the frame-rate caps into a frame time; a user cap of 0 counts as 60 frames per second.
 */
#include "platform/desktop/desktop_display.h"

#include <algorithm>

namespace vesk {

double DesktopDisplay::FramePeriod(double userFramesPerSecond) const {
    double fps = userFramesPerSecond > 0 ? userFramesPerSecond : 60;
    if (targetFrameRate() > 0) fps = std::min(fps, static_cast<double>(targetFrameRate()));
    return 1.0 / fps;
}

}  // namespace vesk
