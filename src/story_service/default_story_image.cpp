/*
 * Paints the fallback cover pixel by pixel into an RGBA buffer and hands the buffer to
 * MakeTexture. The result depends on nothing but the constants here, so each call draws the same
 * picture again.
 */
#include "story_service/default_story_image.h"

#include <cmath>
#include <cstdint>

namespace vesk {

TexturePtr DefaultStoryImage() {
    constexpr int kWidth = 512;
    constexpr int kHeight = 384;
    Image image;
    image.width = kWidth;
    image.height = kHeight;
    // The cast makes the whole product a std::size_t: 512 * 384 * 4 = 786432 bytes, four per pixel
    // with no row padding.
    image.rgba.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    // A diagonal gradient from the accent blue to the dark surface, with a
    // lighter disc (a "place" marker) in the middle.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // t goes from 0 at the first pixel to just under 1 at the last; at the centre (256,
            // 192) it is exactly 0.5.
            const float t = (static_cast<float>(x) / kWidth + static_cast<float>(y) / kHeight) * 0.5f;
            float r = 0.20f * (1 - t) + 0.13f * t;
            float g = 0.62f * (1 - t) + 0.16f * t;
            float b = 0.96f * (1 - t) + 0.22f * t;
            const float dx = static_cast<float>(x - kWidth / 2);
            const float dy = static_cast<float>(y - kHeight / 2);
            if (std::sqrt(dx * dx + dy * dy) < 72.0f) {
                // Moves each channel halfway to white, so the gradient still shows through the
                // disc: a red of 0.165 at the centre becomes 0.5825.
                r = 0.5f * r + 0.5f;
                g = 0.5f * g + 0.5f;
                b = 0.5f * b + 0.5f;
            }
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            // The cast truncates, so adding 0.5 rounds to nearest: 0.5825 gives 149. The blends
            // keep channels between 0 and 1, so the result fits a byte.
            p[0] = static_cast<std::uint8_t>(r * 255.0f + 0.5f);
            p[1] = static_cast<std::uint8_t>(g * 255.0f + 0.5f);
            p[2] = static_cast<std::uint8_t>(b * 255.0f + 0.5f);
            p[3] = 255;
        }
    }
    return MakeTexture(std::move(image), "default-story-image");
}

}  // namespace vesk
