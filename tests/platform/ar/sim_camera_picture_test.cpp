// The simulated camera picture made quickly is the plain ray caster's to the
// byte: for a room with a tilted, concave plane too, from poses that look
// along, into and away from the planes, at sizes whose rows do not split
// into whole groups of pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/ar/ar_sim_fixture.h"
#include "platform/engine/worker_pool.h"
#include "platform/sim/sim_ar_world.h"

namespace vesk::test {
namespace {

SimARWorldDesc PictureWorld() {
    SimARWorldDesc w = RoomWorld();
    // A slanted, concave board (an L) in front of the wall, and a ceiling above.
    w.planes.push_back({"board",
                        {1, 1.2f, 2.5f},
                        glm::normalize(Vec3(-0.3f, 0.4f, -1)),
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
        {{0, 1.5f, 0}, 0, 0},               // floor, wall, board and ceiling, horizon in the middle
        {{0, 1.5f, 0}, 0, 89.9f},           // straight down onto the floor
        {{0, 1.5f, 0}, 180, -30},           // away from the wall, up at the ceiling
        {{1.2f, 0.4f, 1}, 37, 12},          // low, at the board's edge
        {{4.5f, 0.02f, -4.5f}, 315, 0.5f},  // along the floor, almost at its height
        {{0, 30, -40}, 0, 30},              // far outside, the room under 100 m away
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

// The CPU image holds the frame of the moment it was acquired, however it is
// converted and whoever draws its bands (here a pool's workers beside the
// caller, at a size that is shared out).
TEST(SimCameraPicture, CpuImageIsTheFrameItWasAcquiredAt) {
    SimARWorldDesc desc = PictureWorld();
    desc.imageWidth = 643;
    desc.imageHeight = 481;
    desc.detectionSeconds = 0;
    SimARWorld world(desc, nullptr);
    WorkerPool pool(3);
    world.SetPictureHelpers([&pool] { return &pool; });
    world.SetCameraPose({0.3f, 1.4f, 0.2f}, 20, 25);
    world.Tick(0.5, 643.0f / 481);
    ASSERT_TRUE(world.tracking());
    const Image plain = world.RenderFrameReference(desc.imageWidth, desc.imageHeight);
    ARCpuImage image;
    ASSERT_TRUE(world.TryAcquireLatestCpuImage(image));
    world.SetCameraPose({0, 1.5f, 0}, 180, -30);  // the camera moves on before the conversion

    const auto row = [&plain](int y) { return plain.rgba.begin() + static_cast<std::ptrdiff_t>(y) * plain.width * 4; };
    const std::optional<Image> upright = image.ToImage();
    ASSERT_TRUE(upright);
    EXPECT_TRUE(upright->rgba == plain.rgba);
    const std::optional<Image> flipped = image.ToImage(true);
    ASSERT_TRUE(flipped);
    for (int y = 0; y < plain.height; ++y)
        ASSERT_TRUE(std::equal(row(y), row(y + 1), flipped->rgba.begin() + (plain.height - 1 - y) * plain.width * 4))
            << "row " << y;
    // A part of it, at its own size: the same pixels as the whole frame's.
    CpuImageConversion part;
    part.inputX = 100;
    part.inputY = 50;
    part.inputWidth = 200;
    part.inputHeight = 10;
    std::vector<std::uint8_t> pixels(200 * 10 * 4);
    ASSERT_TRUE(image.Convert(part, pixels));
    for (int y = 0; y < 10; ++y)
        ASSERT_TRUE(std::equal(row(50 + y) + 400, row(50 + y) + 400 + 800, pixels.begin() + y * 800)) << "row " << y;
}

}  // namespace
}  // namespace vesk::test
