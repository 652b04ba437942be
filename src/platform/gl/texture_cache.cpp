/*
 * Keeps a GL texture for each picture in use, with colours premultiplied by alpha. Get finds the
 * entry by the picture's address and calls Upload when the picture is new or its revision has
 * changed. Entries hold weak references, so the cache keeps no picture alive; EndFrame deletes the
 * textures of those that have died. A second table, keyed by GL name, answers Generation and
 * Opaque and must be changed along with the entries.
 */
#include "platform/gl/texture_cache.h"

#include <algorithm>
#include <vector>

namespace vesk {
namespace {

// The next mipmap level of premultiplied RGBA pixels: each pixel the mean of
// the 2 x 2 it covers (a side of odd length leaves its last row or column
// out, a side of one is kept), rounded to nearest.
std::vector<std::uint8_t> HalfSize(const std::vector<std::uint8_t>& src, int w, int h, int& outW, int& outH) {
    // Rounds down as GL's own level sizes do, so 5 x 3 becomes 2 x 1.
    outW = std::max(1, w / 2);
    outH = std::max(1, h / 2);
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH) * 4);
    for (int y = 0; y < outH; ++y) {
        // The clamp matters only for a side of one, whose single row or column is then counted
        // twice.
        const std::size_t r0 = static_cast<std::size_t>(std::min(2 * y, h - 1)) * static_cast<std::size_t>(w);
        const std::size_t r1 = static_cast<std::size_t>(std::min(2 * y + 1, h - 1)) * static_cast<std::size_t>(w);
        for (int x = 0; x < outW; ++x) {
            const std::size_t c0 = static_cast<std::size_t>(std::min(2 * x, w - 1));
            const std::size_t c1 = static_cast<std::size_t>(std::min(2 * x + 1, w - 1));
            std::uint8_t* d =
                &dst[(static_cast<std::size_t>(y) * static_cast<std::size_t>(outW) + static_cast<std::size_t>(x)) * 4];
            for (int c = 0; c < 4; ++c) {
                const unsigned sum =
                    src[(r0 + c0) * 4 + c] + src[(r0 + c1) * 4 + c] + src[(r1 + c0) * 4 + c] + src[(r1 + c1) * 4 + c];
                // Adding 2 rounds to nearest: a sum of 42 gives 11. The largest sum, 1020, still
                // gives 255.
                d[c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return dst;
}

}  // namespace

// Needs the GL context current.
TextureCache::~TextureCache() {
    for (auto& [key, e] : entries_) glDeleteTextures(1, &e.id);
}

void TextureCache::Upload(Entry& e, const Texture& t) {
    const Image& img = t.image;
    const std::size_t pixels = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height);
    // Too few bytes for the stated size: the entry is left as it was, and Get returns the name it
    // already had, 0 for a new one.
    if (img.rgba.size() < pixels * 4) return;
    std::vector<std::uint8_t> pre(pixels * 4);
    unsigned minAlpha = 255;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* s = &img.rgba[i * 4];
        std::uint8_t* d = &pre[i * 4];
        unsigned a = s[3];
        minAlpha = std::min(minAlpha, a);
        // Adding 127 rounds to nearest: 201 at alpha 128 is 100.9 and becomes 101. Alpha 255
        // leaves the value unchanged.
        d[0] = static_cast<std::uint8_t>((s[0] * a + 127) / 255);
        d[1] = static_cast<std::uint8_t>((s[1] * a + 127) / 255);
        d[2] = static_cast<std::uint8_t>((s[2] * a + 127) / 255);
        d[3] = static_cast<std::uint8_t>(a);
    }
    if (!e.id) glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ++e.uploads;
    // Pictures that change every frame (video) skip the mipmaps.
    const bool mip = e.uploads <= 2;
    // Storage is reused only when the size is the same and no mipmaps are involved. With a fixed
    // size, uploads one and two build mipmaps, the third allocates anew because the last one was
    // mipmapped, and from the fourth on pixels are replaced in place.
    if (e.width == img.width && e.height == img.height && !mip && !e.mipmapped) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, pre.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pre.data());
    }
    if (mip) {
        // The levels made here: the software renderer's own mipmap pass
        // draws each level with a program, about a millisecond a thumbnail.
        std::vector<std::uint8_t> level = std::move(pre);
        // Goes down to 1 x 1, since GL treats a shorter chain as incomplete: 5 x 3 gives level 1
        // at 2 x 1 and level 2 at 1 x 1.
        for (int w = img.width, h = img.height, l = 1; w > 1 || h > 1; ++l) {
            int nw = 0, nh = 0;
            level = HalfSize(level, w, h, nw, nh);
            w = nw;
            h = nh;
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        }
    }
    // GL's default filter reads mipmaps, so a texture without them needs GL_LINEAR set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!mip && e.mipmapped) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    e.mipmapped = mip;
    e.width = img.width;
    e.height = img.height;
    e.revision = t.revision;
    // The counter is shared by all textures and starts at 1, so each upload gets a new number,
    // even under a GL name used before. A single pixel below alpha 255 makes the picture not
    // opaque.
    contents_[e.id] = {++uploads_, minAlpha == 255};
}

// 0 means that nothing was uploaded under this name.
std::uint64_t TextureCache::Generation(GLuint id) const {
    auto it = contents_.find(id);
    return it == contents_.end() ? 0 : it->second.generation;
}

// An unknown name counts as not opaque.
bool TextureCache::Opaque(GLuint id) const {
    auto it = contents_.find(id);
    return it != contents_.end() && it->second.opaque;
}

// Returns 0 for a null or empty picture. An upload leaves its texture bound to GL_TEXTURE_2D.
GLuint TextureCache::Get(const TexturePtr& texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return 0;
    Entry& e = entries_[texture.get()];
    // A new picture at the address of a dead one is a different picture.
    auto held = e.ref.lock();
    // Also true for a fresh entry, whose reference is empty. A reused address keeps the GL name
    // but starts the upload count over, so the new picture gets mipmaps again.
    if (held != texture) {
        e.ref = texture;
        e.revision = texture->revision + 1;  // force the upload
        e.uploads = 0;
    }
    if (e.revision != texture->revision || !e.id) Upload(e, *texture);
    return e.id;
}

// Deletion waits for this call, so a picture that dies during a frame keeps its texture until
// then. The name has to leave contents_ before the entry that holds it is erased.
void TextureCache::EndFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.ref.expired()) {
            glDeleteTextures(1, &it->second.id);
            contents_.erase(it->second.id);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vesk
