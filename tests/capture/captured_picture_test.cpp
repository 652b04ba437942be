/*
 * Encodes known pixels on a worker pool, waits until the picture reports ready, then decodes the
 * PNG and compares every byte with the source. It also checks that a failed encoding still becomes
 * ready, so that code waiting for it cannot hang.
 */
#include "capture/captured_picture.h"

#include <gtest/gtest.h>

#include "platform/engine/worker_pool.h"
#include "platform/media/image_codec.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

Image Picture(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width * height * 4));
    // The product wraps modulo 256, so neighbouring bytes differ and a swapped channel or shifted
    // row would show.
    for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<std::uint8_t>(i * 7);
    return image;
}

void WaitReady(WorkerPool& pool, const CapturedPicture& p) {
    const auto giveUp = std::chrono::steady_clock::now() + 10s;  // a hang guard
    while (!p.ready() && std::chrono::steady_clock::now() < giveUp) pool.Wait(10ms);
}

TEST(CapturedPictureTest, EncodesOnTheWorkerToAPngOfTheSamePixels) {
    WorkerPool pool(2);
    const Image pixels = Picture(33, 17);
    const CapturedPicture picture = CapturedPicture::Encode(pool, pixels);
    EXPECT_EQ(picture.width(), 33);
    WaitReady(pool, picture);
    ASSERT_TRUE(picture.ready());
    ASSERT_NE(picture.png(), nullptr);
    const Result<Image> decoded = DecodeImage(*picture.png());
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->rgba, pixels.rgba);

    // A picture that cannot be encoded is ready with no PNG.
    Image broken = Picture(4, 4);
    // A 4 x 4 picture needs 64 bytes; 5 do not match its dimensions.
    broken.rgba.resize(5);
    const CapturedPicture failed = CapturedPicture::Encode(pool, broken);
    WaitReady(pool, failed);
    EXPECT_TRUE(failed.ready());
    EXPECT_EQ(failed.png(), nullptr);
}

}  // namespace
}  // namespace vesk
