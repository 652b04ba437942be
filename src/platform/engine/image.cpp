/*
 * Moves a decoded image into a shared texture and numbers it.
 */
#include "platform/engine/image.h"

#include <atomic>

namespace vesk {

TexturePtr MakeTexture(Image image, std::string name) {
    static std::atomic<std::uint64_t> revisions{0};
    auto texture = std::make_shared<Texture>();
    texture->image = std::move(image);
    texture->name = std::move(name);
    // Counting starts at 1; 0 stays the default.
    texture->revision = ++revisions;
    return texture;
}

}  // namespace vesk
