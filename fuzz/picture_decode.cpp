// Fuzzes picture decoding (PNG and JPEG, told by their bytes) with the size
// limits of the app, and the scaling a picked picture goes through.
#include <cstdint>
#include <span>

#include "platform/media/image_codec.h"
#include "support/fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    ImageLimits limits;
    limits.maxWidth = 2048;
    limits.maxHeight = 2048;
    // This cap is tighter than the two side limits together. A 2048 x 1024 picture (2,097,152
    // pixels) just fits, while 2048 x 2048 passes both side checks and must still be refused.
    limits.maxPixels = 2048 * 1024;
    Result<Image> result = DecodeImage(std::span(data, size), limits);
    if (!result) {
        if (result.error().empty()) fuzz::Fail("a refused picture without a reason");
        return 0;
    }
    const Image& image = *result;
    // The signs are tested first, so neither side can be negative when it is cast, and the product
    // is taken in 64 bits so that it cannot wrap.
    if (image.width <= 0 || image.height <= 0 || image.width > limits.maxWidth || image.height > limits.maxHeight ||
        static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) > limits.maxPixels)
        fuzz::Fail("a picture outside the limits was decoded");
    if (image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        fuzz::Fail("the pixels do not match the size");
    // Even a very thin picture must keep both sides: 2048 x 1 shrunk to 64 wide would have a
    // height of 1/32, which has to come out as 1.
    const Image small = ScaleToFit(image, 64);
    if (small.width > 64 || small.height > 64 || small.width <= 0 || small.height <= 0 ||
        small.rgba.size() != static_cast<std::size_t>(small.width) * static_cast<std::size_t>(small.height) * 4)
        fuzz::Fail("scaling gave a picture of the wrong size");
    return 0;
}
