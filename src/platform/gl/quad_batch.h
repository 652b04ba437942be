#pragma once
// Batched 2D drawing in screen pixels (origin bottom-left, y up): rounded
// rectangles with anti-aliased edges, outlines and soft shadows, pictures,
// and glyphs from the atlas. Quads queue until the texture or the clip
// rectangle changes, then make one run. A frame's runs are kept and drawn
// together by Draw, all of them or those in a damaged box (see
// frame_damage.h): each quad also leaves its key and pixel box in quads().
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/result.h"
#include "platform/gl/frame_damage.h"
#include "platform/gl/gl.h"

namespace vesk {

enum class QuadMode { Solid = 0, Picture = 1, Glyph = 2 };

struct QuadShape {
    float radius = 0;    // corner radius, pixels
    float stroke = 0;    // > 0: only an outline this wide
    float softness = 1;  // edge blur in pixels (1: a crisp anti-aliased edge)
};

class QuadBatch {
public:
    QuadBatch() = default;
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    Status Init();
    // Starts a frame of `width` x `height` pixels: no runs, no quads.
    void Begin(int width, int height);
    void End() { Flush(); }
    // Where the runs recorded so far end (for Draw's range).
    std::size_t mark() {
        Flush();
        return runs_.size();
    }
    // Draws the runs [first, last) into the bound framebuffer, each in its
    // clip and, given one, only inside `box` (the scissor test stays on that box).
    void Draw(std::size_t first, std::size_t last, const std::optional<PixelBox>& box = std::nullopt);
    void DrawAll(const std::optional<PixelBox>& box = std::nullopt) { Draw(0, mark(), box); }
    // Draws the frame's quads from `firstQuad` on (its run from there, then
    // the later runs), as Draw.
    void DrawFrom(std::size_t firstQuad, const std::optional<PixelBox>& box = std::nullopt);
    // The last quad of the frame that is opaque and covers every pixel of
    // `box` (nothing drawn before it shows there), with its colour when it is
    // a plain rectangle (it may then be drawn as a clear of that colour).
    struct Cover {
        std::size_t quad = 0;
        bool plain = false;
        Vec4 colour{0};  // premultiplied, alpha 1
    };
    // Only quads from `fromQuad` on count (the 3D scene's background picture
    // comes before the UI's quads and hides nothing of the scene in front of it).
    std::optional<Cover> LastCover(const PixelBox& box, std::size_t fromQuad) const;
    // This frame's quads in drawing order.
    const std::vector<DrawnQuad>& quads() const { return quads_; }
    // The contents' generation of a texture (it changes when the texture's
    // pixels do): part of each quad's key.
    std::function<std::uint64_t(GLuint)> textureGeneration;
    // Whether every pixel of a texture is opaque (a picture over the whole
    // screen then hides what lies under it).
    std::function<bool(GLuint)> textureOpaque;

    // `color` is straight (not premultiplied) alpha.
    void Rect(const vesk::Rect& r, const Vec4& color, const QuadShape& shape = {});
    // uv0 is the texture coordinate at the rect's top-left, uv1 at its bottom-right.
    void Picture(const vesk::Rect& r, GLuint texture, Vec2 uv0, Vec2 uv1, const Vec4& tint,
                 const QuadShape& shape = {});
    void Glyph(const vesk::Rect& r, GLuint atlas, Vec2 uv0, Vec2 uv1, const Vec4& color);

    // A turn applied to every quad pushed from now on (a turned UI element),
    // about its rect's own frame: shapes, corners and pictures turn with it.
    // The clip stays upright.
    void SetTurn(const Turn2D& turn) { turn_ = turn; }
    const Turn2D& turn() const { return turn_; }

    // Clipping in pixels; nullopt: none.
    void SetClip(const std::optional<vesk::Rect>& clip);
    const std::optional<vesk::Rect>& clip() const { return clip_; }
    // Texture and white-pixel coordinates used for plain rectangles.
    void SetSolidTexture(GLuint texture, Vec2 whiteUv) {
        solidTexture_ = texture;
        whiteUv_ = whiteUv;
    }
    // Called when a run that samples this texture is recorded (the atlas
    // uploads its new glyphs; it only adds them, so earlier runs still see theirs).
    std::function<void(GLuint)> beforeDraw;

    // Ends the current run.
    void Flush();
    int drawCalls() const { return drawCalls_; }

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
        float lx, ly;  // position relative to the rect's centre
        float hw, hh, radius, stroke;
        float softness, mode;
    };
    void Push(const vesk::Rect& r, GLuint texture, Vec2 uv0, Vec2 uv1, const Vec4& color, const QuadShape& shape,
              QuadMode mode);

    struct Run {
        GLuint texture = 0;
        std::optional<vesk::Rect> clip;
        std::size_t firstQuad = 0, quads = 0;
    };
    void Upload();
    void Draw(std::size_t first, std::size_t last, const std::optional<PixelBox>& box, std::size_t fromQuad);

    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLint uScreen_ = -1, uTexture_ = -1;
    std::vector<Vertex> vertices_;  // the frame's, four a quad
    std::size_t runStart_ = 0;      // the first quad of the run being recorded
    std::size_t uploaded_ = 0;      // vertices in the GL buffer
    std::vector<Run> runs_;
    std::vector<DrawnQuad> quads_;
    struct Covering {
        Cover cover;
        PixelBox box;  // the pixels whose centres it covers, within its clip
    };
    std::vector<Covering> covers_;
    GLuint texture_ = 0;
    GLuint solidTexture_ = 0;
    Vec2 whiteUv_{0};
    std::optional<vesk::Rect> clip_;
    Turn2D turn_;
    int width_ = 0, height_ = 0;
    int drawCalls_ = 0;
    std::size_t indexCapacity_ = 0;
};

}  // namespace vesk
