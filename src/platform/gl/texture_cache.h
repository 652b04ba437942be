#pragma once
// GL textures for the app's pictures. A picture is uploaded the first time it
// is drawn and again when its revision changes; textures of pictures nobody
// holds any more are deleted at the end of the frame. Pixels are stored with
// premultiplied alpha (the renderer blends with ONE, ONE_MINUS_SRC_ALPHA).
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/engine/image.h"
#include "platform/gl/gl.h"

namespace vesk {

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The GL texture of `texture`, uploading as needed; 0 for a null or empty picture.
    GLuint Get(const TexturePtr& texture);
    void EndFrame();
    std::size_t size() const { return entries_.size(); }
    // Changes with every upload into the GL texture `id` (0 for a texture not of this cache).
    std::uint64_t Generation(GLuint id) const;
    // Whether every pixel of the GL texture `id` is opaque (false for a texture not of this cache).
    bool Opaque(GLuint id) const;

private:
    struct Entry {
        std::weak_ptr<const Texture> ref;
        GLuint id = 0;
        std::uint64_t revision = 0;
        int width = 0, height = 0;
        int uploads = 0;
        bool mipmapped = false;
    };
    void Upload(Entry& e, const Texture& t);
    std::unordered_map<const Texture*, Entry> entries_;
    struct Contents {
        std::uint64_t generation = 0;
        bool opaque = false;
    };
    std::unordered_map<GLuint, Contents> contents_;
    std::uint64_t uploads_ = 0;
};

}  // namespace vesk
