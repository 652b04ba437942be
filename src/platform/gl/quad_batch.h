#pragma once
// Batched 2D drawing in screen pixels (origin bottom-left, y up): rounded
// rectangles with anti-aliased edges, outlines and soft shadows, pictures,
// and glyphs from the atlas. Quads queue until the texture or the clip
// rectangle changes, then go out in one draw call.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/result.h"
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
    // Starts a frame of `width` x `height` pixels.
    void Begin(int width, int height);
    void End() { Flush(); }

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
    // Called before a draw call that samples this texture (the atlas uploads its new glyphs).
    std::function<void(GLuint)> beforeDraw;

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

    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLint uScreen_ = -1, uTexture_ = -1;
    std::vector<Vertex> vertices_;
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
