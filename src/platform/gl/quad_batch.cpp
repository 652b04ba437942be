/*
 * Turns rectangles, pictures and glyphs into quads, and quads into runs that share one texture and
 * one clip. Rect, Picture and Glyph go through Push, which appends four vertices, a key and a
 * pixel box; Flush closes the open run, and Draw uploads the vertices and issues one GL call for
 * each run with something left to show. A quad's number is its place both in the vertices and in
 * quads(), so runs, covers and partial draws share one numbering. Init must come first, then Begin
 * for each frame; nothing reaches the framebuffer until Draw.
 */
#include "platform/gl/quad_batch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/gl/gl_program.h"

namespace vesk {
namespace {

// Pixels map straight to clip space with y up: on a screen 1920 wide, x = 480 becomes 480 / 1920 *
// 2 - 1 = -0.5. The shape values are flat because the four corners carry the same ones.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec2 aExtra;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vShape;
flat out vec2 vExtra;
void main() {
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    vExtra = aExtra;
}
)";

// d is the signed distance to the rounded edge, negative inside. An outline folds it around the
// middle of its band: with stroke 4, d = -2 stays -2 and is drawn, while d = -5 becomes 1 and
// vanishes. Plain quads skip the sum and keep their exact edges. Scaling the whole of c works only
// because it is premultiplied.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vShape;
flat in vec2 vExtra;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    int mode = int(vExtra.y + 0.5);
    if (mode == 1) c *= texture(uTexture, vUv);
    else if (mode == 2) c *= texture(uTexture, vUv).r;
    float radius = vShape.z;
    float stroke = vShape.w;
    float soft = max(vExtra.x, 1.0);
    if (radius > 0.0 || stroke > 0.0 || soft > 1.0) {
        vec2 q = abs(vLocal) - (vShape.xy - vec2(radius));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
        if (stroke > 0.0) d = abs(d + stroke * 0.5) - stroke * 0.5;
        c *= clamp(0.5 - d / soft, 0.0, 1.0);
    }
    fragColor = c;
}
)";

constexpr std::size_t kVerticesPerQuad = 4;

}  // namespace

QuadBatch::~QuadBatch() {
    if (program_) glDeleteProgram(program_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

Status QuadBatch::Init() {
    auto program = CompileProgram(kVertex, kFragment);
    if (!program) return program.status();
    program_ = *program;
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uTexture_ = glGetUniformLocation(program_, "uTexture");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array remembers this binding, which is why Draw binds only vao_. Binding another
    // index buffer while vao_ is bound would replace it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    SetVertexAttributes({{0, 2, offsetof(Vertex, x)},
                         {1, 2, offsetof(Vertex, u)},
                         {2, 4, offsetof(Vertex, r)},
                         {3, 2, offsetof(Vertex, lx)},
                         {4, 4, offsetof(Vertex, hw)},
                         {5, 2, offsetof(Vertex, softness)}},
                        sizeof(Vertex));
    glBindVertexArray(0);
    return {};
}

void QuadBatch::Begin(int width, int height) {
    width_ = width;
    height_ = height;
    vertices_.clear();
    runs_.clear();
    quads_.clear();
    covers_.clear();
    runStart_ = 0;
    uploaded_ = 0;
    texture_ = 0;
    clip_.reset();
    turn_ = {};
    drawCalls_ = 0;
}

void QuadBatch::Push(const vesk::Rect& r, GLuint texture, Vec2 uv0, Vec2 uv1, const Vec4& color, const QuadShape& shape,
                     QuadMode mode) {
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    const bool turned = !turn_.identity();
    // The test uses the upright rectangle, so it cannot be applied to a turned quad, whose corners
    // may reach into the clip from outside.
    if (clip_ && !turned &&
        (r.xMax() <= clip_->x || r.x >= clip_->xMax() || r.yMax() <= clip_->y || r.y >= clip_->yMax()))
        return;
    // Flush records texture_, so it must run before the new texture is stored.
    if (texture != texture_ && vertices_.size() > runStart_ * kVerticesPerQuad) Flush();
    texture_ = texture;
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // A 100 x 20 rectangle asked for radius 30 gets 10; beyond half the short side the shader's
    // inner box would turn negative.
    const float radius = std::clamp(shape.radius, 0.0f, std::min(hw, hh));
    // With softness 8 the shader fades out 4 pixels beyond the edge, so the quad has to be larger
    // than r; a margin of 8 leaves room.
    const float margin = shape.softness > 1 ? shape.softness : 0;
    const Vec4 pre{color.r * color.a, color.g * color.a, color.b * color.a, color.a};
    const float x0 = r.x - margin, x1 = r.xMax() + margin, y0 = r.y - margin, y1 = r.yMax() + margin;
    // uv0 belongs to the top-left corner of r, uv1 to its bottom-right; the margin extrapolates.
    auto uvAt = [&](float x, float y) {
        float tx = (x - r.x) / r.width, ty = (r.yMax() - y) / r.height;
        return Vec2(uv0.x + (uv1.x - uv0.x) * tx, uv0.y + (uv1.y - uv0.y) * ty);
    };
    Vec2 lo{1e30f}, hi{-1e30f};
    auto vertex = [&](float x, float y) {
        Vec2 uv = uvAt(x, y);
        const Vec2 at = turned ? turn_.Apply({x, y}) : Vec2(x, y);
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
        // Only the position is turned. The local coordinates stay in the rectangle's own frame, so
        // the shader's distance works the same at any angle.
        vertices_.push_back({at.x, at.y, uv.x, uv.y, pre.r, pre.g, pre.b, pre.a, x - (r.x + hw), y - (r.y + hh), hw, hh,
                             radius, shape.stroke, shape.softness, static_cast<float>(static_cast<int>(mode))});
    };
    vertex(x0, y1);  // top-left
    vertex(x1, y1);
    vertex(x1, y0);
    vertex(x0, y0);

    // What decides the quad's pixels, and the pixels it can touch (a pixel
    // more on each side for the edge's anti-aliasing), within its clip.
    FrameHash key;
    key.AddFloats(&r.x, 4);
    key.Add(uv0.x), key.Add(uv0.y), key.Add(uv1.x), key.Add(uv1.y);
    key.AddFloats(&pre.r, 4);
    key.Add(shape.radius), key.Add(shape.stroke), key.Add(shape.softness);
    key.Add(static_cast<int>(mode));
    key.Add(turn_.cos), key.Add(turn_.sin), key.Add(turn_.offset.x), key.Add(turn_.offset.y);
    // A solid quad samples nothing, so its key leaves the texture out and does not change when
    // Rect lends it the texture of the open run.
    if (mode != QuadMode::Solid) {
        key.Add(static_cast<unsigned>(texture));
        key.Add(textureGeneration ? textureGeneration(texture) : 0);
    }
    // Rounded outwards: x from 10.4 to 20.2 gives a box from 9 to 22.
    PixelBox box{static_cast<int>(std::floor(lo.x)) - 1, static_cast<int>(std::floor(lo.y)) - 1,
                 static_cast<int>(std::ceil(hi.x)) + 1, static_cast<int>(std::ceil(hi.y)) + 1};
    key.Add(clip_.has_value());
    if (clip_) {
        key.AddFloats(&clip_->x, 4);
        box =
            Intersection(box, {static_cast<int>(std::floor(clip_->x)), static_cast<int>(std::floor(clip_->y)),
                               static_cast<int>(std::ceil(clip_->xMax())), static_cast<int>(std::ceil(clip_->yMax()))});
    }
    quads_.push_back({key.value(), box});

    // An opaque upright rectangle without rounded corners or soft edges
    // hides what lies under it; only those as large as half the frame are
    // worth looking for.
    const bool opaqueColour = mode == QuadMode::Solid     ? pre.a >= 1
                              : mode == QuadMode::Picture ? pre.a >= 1 && textureOpaque && textureOpaque(texture)
                                                          : false;
    if (opaqueColour && !turned && radius == 0 && shape.stroke == 0 && shape.softness <= 1 &&
        2 * r.width * r.height >= static_cast<float>(width_) * static_cast<float>(height_)) {
        // Rounded inwards, unlike the box above, because a pixel only partly inside must not count
        // as hidden. A span of 0.3 to 99.6 gives 1 to 99.
        PixelBox inner{static_cast<int>(std::ceil(r.x)), static_cast<int>(std::ceil(r.y)),
                       static_cast<int>(std::floor(r.xMax())), static_cast<int>(std::floor(r.yMax()))};
        if (clip_)
            inner = Intersection(
                inner, {static_cast<int>(std::ceil(clip_->x)), static_cast<int>(std::ceil(clip_->y)),
                        static_cast<int>(std::floor(clip_->xMax())), static_cast<int>(std::floor(clip_->yMax()))});
        if (!inner.empty())
            covers_.push_back({{quads_.size() - 1, mode == QuadMode::Solid, Vec4(pre.r, pre.g, pre.b, 1)}, inner});
    }
}

// covers_ is in drawing order, so the backward walk finds the latest cover and may stop at the
// first quad older than fromQuad. An intersection equal to box means that the cover contains it.
std::optional<QuadBatch::Cover> QuadBatch::LastCover(const PixelBox& box, std::size_t fromQuad) const {
    for (auto it = covers_.rbegin(); it != covers_.rend() && it->cover.quad >= fromQuad; ++it)
        if (Intersection(it->box, box) == box) return it->cover;
    return std::nullopt;
}

void QuadBatch::Rect(const vesk::Rect& r, const Vec4& color, const QuadShape& shape) {
    // A plain rectangle samples nothing: it joins the run of any texture.
    const bool pending = vertices_.size() > runStart_ * kVerticesPerQuad;
    GLuint tex = texture_ && texture_ != solidTexture_ && pending ? texture_ : solidTexture_;
    Push(r, tex, whiteUv_, whiteUv_, color, shape, QuadMode::Solid);
}

void QuadBatch::Picture(const vesk::Rect& r, GLuint texture, Vec2 uv0, Vec2 uv1, const Vec4& tint,
                        const QuadShape& shape) {
    Push(r, texture, uv0, uv1, tint, shape, QuadMode::Picture);
}

void QuadBatch::Glyph(const vesk::Rect& r, GLuint atlas, Vec2 uv0, Vec2 uv1, const Vec4& color) {
    Push(r, atlas, uv0, uv1, color, {}, QuadMode::Glyph);
}

void QuadBatch::SetClip(const std::optional<vesk::Rect>& clip) {
    auto same = [](const std::optional<vesk::Rect>& a, const std::optional<vesk::Rect>& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a || (a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height);
    };
    if (same(clip, clip_)) return;
    // The open run must close while clip_ still holds the clip it was queued under.
    Flush();
    clip_ = clip;
}

void QuadBatch::Flush() {
    const std::size_t quads = vertices_.size() / kVerticesPerQuad;
    if (quads == runStart_) return;
    if (beforeDraw) beforeDraw(texture_);
    runs_.push_back({texture_, clip_, runStart_, quads - runStart_});
    runStart_ = quads;
}

void QuadBatch::Upload() {
    // Within a frame vertices are only added, so an equal count means the buffer is current.
    if (uploaded_ == vertices_.size()) return;
    const std::size_t quads = vertices_.size() / kVerticesPerQuad;
    glBindVertexArray(vao_);
    if (quads > indexCapacity_) {
        // The index pattern does not depend on what the quads show, so it is rebuilt only to grow:
        // from room for 1000, a frame of 1200 quads makes it 2000.
        indexCapacity_ = std::max<std::size_t>(quads, indexCapacity_ * 2);
        std::vector<std::uint32_t> idx;
        idx.reserve(indexCapacity_ * 6);
        for (std::uint32_t q = 0; q < indexCapacity_; ++q) {
            std::uint32_t b = q * 4;
            idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    uploaded_ = vertices_.size();
}

// With runs of quads 0 to 9 and 10 to 14 and firstQuad 12, the first run ends at 10 and is
// skipped, and the second is drawn from quad 12.
void QuadBatch::DrawFrom(std::size_t firstQuad, const std::optional<PixelBox>& box) {
    const std::size_t last = mark();
    std::size_t first = 0;
    while (first < last && runs_[first].firstQuad + runs_[first].quads <= firstQuad) ++first;
    Draw(first, last, box, firstQuad);
}

void QuadBatch::Draw(std::size_t first, std::size_t last, const std::optional<PixelBox>& box) {
    Draw(first, last, box, 0);
}

// Closes the open run first, then cuts last to the runs there are. Once it has drawn, depth
// testing and face culling are left off and blending on; a caller that goes on to draw 3D has to
// set them again.
void QuadBatch::Draw(std::size_t first, std::size_t last, const std::optional<PixelBox>& box, std::size_t fromQuad) {
    Flush();
    last = std::min(last, runs_.size());
    if (first >= last) return;
    glUseProgram(program_);
    Upload();
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(uTexture_, 0);
    glUniform2f(uScreen_, static_cast<float>(width_), static_cast<float>(height_));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (std::size_t i = first; i < last; ++i) {
        const Run& run = runs_[i];
        std::optional<PixelBox> scissor = box;
        if (run.clip) {
            // Rounded outwards exactly as in Push, so the pixels drawn agree with the box recorded
            // for the quad.
            const PixelBox clip{static_cast<int>(std::floor(run.clip->x)), static_cast<int>(std::floor(run.clip->y)),
                                static_cast<int>(std::ceil(run.clip->xMax())),
                                static_cast<int>(std::ceil(run.clip->yMax()))};
            scissor = box ? Intersection(*box, clip) : clip;
        }
        if (scissor) {
            if (scissor->empty()) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(scissor->x0, scissor->y0, scissor->x1 - scissor->x0, scissor->y1 - scissor->y0);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        const std::size_t begin = std::max(run.firstQuad, fromQuad), end = run.firstQuad + run.quads;
        if (begin >= end) continue;
        glBindTexture(GL_TEXTURE_2D, run.texture);
        // Indices are numbered over the whole frame, so the byte offset alone selects the first
        // quad: quad 12 starts at 12 * 6 * 4 = 288.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - begin) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(begin * 6 * sizeof(std::uint32_t)));
        ++drawCalls_;
    }
    // The caller's box stays the scissor for what it draws next.
    if (box) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(box->x0, box->y0, box->x1 - box->x0, box->y1 - box->y0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glBindVertexArray(0);
}

}  // namespace vesk
