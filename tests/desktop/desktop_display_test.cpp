// The desktop window as the app's screen: the frame loop runs at the lower
// of the user's --fps cap and the app's target frame rate.
#include "platform/desktop/desktop_display.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(DesktopDisplay, FramePeriodIsTheLowerOfTheUserCapAndTheAppTarget) {
    struct Case {
        double userFps;
        int target;
        double fps;
    } cases[] = {
        {60, -1, 60},   // the app asks nothing: the user's cap
        {30, 60, 30},   // the user's lower cap wins
        {144, 60, 60},  // the app's 60 caps a faster window
        {60, 24, 24},
    };
    for (const Case& c : cases) {
        DesktopDisplay display(nullptr);
        display.SetTargetFrameRate(c.target);
        display.SetOrientation(ScreenOrientation::Portrait);  // recorded; the window keeps its shape
        EXPECT_DOUBLE_EQ(display.FramePeriod(c.userFps), 1.0 / c.fps) << c.userFps << " / " << c.target;
    }
}

}  // namespace
}  // namespace vesk
