#pragma once
// Decoded pictures in memory (RGBA8, rows top to bottom) and the textures
// the UI and the renderer hold; the codecs are in platform/media/image_codec.h.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, first row on top
};

// A picture as the UI and the renderer hold it: shared, immutable pixels.
// `revision` changes when the pixels do, so a renderer can re-upload.
struct Texture {
    Image image;
    std::string name;
    std::uint64_t revision = 0;
    int width() const { return image.width; }
    int height() const { return image.height; }
};
using TexturePtr = std::shared_ptr<const Texture>;

// A texture of its own revision (unique in the process: a renderer keys its
// uploads by it).
TexturePtr MakeTexture(Image image, std::string name = {});

}  // namespace vesk
