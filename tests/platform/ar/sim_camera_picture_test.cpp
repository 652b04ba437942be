// The simulated camera picture made quickly is the plain ray caster's to the
// byte: for a room with a tilted, concave plane too, from poses that look
// along, into and away from the planes, at sizes whose rows do not split
// into whole groups of pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ar/ar_sim_fixture.h"
#include "platform/sim/sim_ar_world.h"

namespace vesk::test {
namespace {

SimARWorldDesc PictureWorld() {
    SimARWorldDesc w = RoomWorld();
    // A slanted, concave board (an L) in front of the wall, and a ceiling above.
    w.planes.push_back({"board", {1, 1.2f, 2.5f}, glm::normalize(Vec3(-0.3f, 0.4f, -1)),
                        {{-0.8f, -0.6f}, {0.8f, -0.6f}, {0.8f, 0}, {0, 0}, {0, 0.6f}, {-0.8f, 0.6f}}});
    w.planes.push_back({"ceiling", {0, 2.6f, 0}, {0, -1, 0}, {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}});
    return w;
}

TEST(SimCameraPicture, FastPictureIsThePlainRayCastersToTheByte) {
    SimARWorld world(PictureWorld(), nullptr);
    struct View {
        Vec3 at;
        float yaw, pitch;
    };
    const View views[] = {
        {{0, 1.5f, 0}, 0, 0},        // floor, wall, board and ceiling, horizon in the middle
        {{0, 1.5f, 0}, 0, 89.9f},    // straight down onto the floor
        {{0, 1.5f, 0}, 180, -30},    // away from the wall, up at the ceiling
        {{1.2f, 0.4f, 1}, 37, 12},   // low, at the board's edge
        {{4.5f, 0.02f, -4.5f}, 315, 0.5f},  // along the floor, almost at its height
        {{0, 30, -40}, 0, 30},       // far outside, the room under 100 m away
    };
    const int sizes[][2] = {{64, 48}, {67, 51}, {270, 480}, {7, 5}, {1, 1}};
    for (const View& v : views) {
        world.SetCameraPose(v.at, v.yaw, v.pitch);
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << "at " << v.at.x << "," << v.at.y << "," << v.at.z << " yaw " << v.yaw
                                            << " pitch " << v.pitch << ", " << size[0] << "x" << size[1]);
            const Image fast = world.RenderFrame(size[0], size[1]);
            const Image plain = world.RenderFrameReference(size[0], size[1]);
            ASSERT_EQ(fast.width, plain.width);
            ASSERT_EQ(fast.height, plain.height);
            ASSERT_EQ(fast.rgba.size(), plain.rgba.size());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < fast.rgba.size(); ++i) differing += fast.rgba[i] != plain.rgba[i];
            EXPECT_EQ(differing, 0u);
        }
    }
}

}  // namespace
}  // namespace vesk::test
