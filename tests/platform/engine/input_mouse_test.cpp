// The mouse's movement axes and touches standing in for the mouse.
#include <gtest/gtest.h>

#include "platform/engine/input.h"

namespace vesk {
namespace {

// Feeds mouse movement and finger events into an Input without an engine and reads the axes and
// buttons back. BeginFrame turns what was fed since the last call into the state of one frame, so
// events have to come before the BeginFrame whose result is checked. A finger can also drive
// button 0, the mouse position and the axes.
TEST(InputMouseTest, AxesGiveATenthOfTheMouseMovementOfTheLastFrame) {
    Input input;
    input.AddMouseMotion({30, -10});
    input.AddMouseMotion({10, 0});
    input.BeginFrame();
    // The two movements add up to (40, -10), and a tenth of that is 4 and -1.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 4.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -1.0f);
    // An unknown axis name reads as 0.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Z"), 0.0f);
    input.BeginFrame();  // no movement since
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.0f);
}

TEST(InputMouseTest, AFingerActsAsTheMouseOnlyWhenSwitchedOnAndNotForMouseMadeTouches) {
    struct Case {
        bool simulate;
        // A touch made from the mouse must not act as the mouse again, or the mouse would feed
        // itself.
        bool fromMouse;
        bool buttonHeld;
        float axisY;
    };
    for (const Case c :
         {Case{true, false, true, 2.0f}, Case{false, false, false, 0.0f}, Case{true, true, false, 0.0f}}) {
        Input input;
        input.setSimulateMouseWithTouches(c.simulate);
        input.SetFinger(0, {100, 100}, c.fromMouse);
        input.BeginFrame();  // began
        EXPECT_EQ(input.GetMouseButtonDown(0), c.buttonHeld);
        input.SetFinger(0, {100, 120}, c.fromMouse);
        input.BeginFrame();  // moved 20 px up
        EXPECT_EQ(input.GetMouseButton(0), c.buttonHeld);
        EXPECT_FLOAT_EQ(input.GetAxis(kMouseAxisY), c.axisY);
        if (c.buttonHeld) {
            EXPECT_EQ(input.mousePosition(), Vec2(100, 120));
        }
        input.ReleaseFinger(0);
        input.BeginFrame();  // ended: the button comes up with it
        EXPECT_FALSE(input.GetMouseButton(0));
        EXPECT_EQ(input.GetMouseButtonUp(0), c.buttonHeld);
    }
}

}  // namespace
}  // namespace vesk
