#include "platform/gl/quad_batch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/gl/gl_program.h"

namespace vesk {
namespace {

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
    texture_ = 0;
    clip_.reset();
    turn_ = {};
    drawCalls_ = 0;
}

void QuadBatch::Push(const vesk::Rect& r, GLuint texture, Vec2 uv0, Vec2 uv1, const Vec4& color, const QuadShape& shape,
                     QuadMode mode) {
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    const bool turned = !turn_.identity();
    if (clip_ && !turned &&
        (r.xMax() <= clip_->x || r.x >= clip_->xMax() || r.yMax() <= clip_->y || r.y >= clip_->yMax()))
        return;
    if (texture != texture_ && !vertices_.empty()) Flush();
    texture_ = texture;
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    const float radius = std::clamp(shape.radius, 0.0f, std::min(hw, hh));
    const float margin = shape.softness > 1 ? shape.softness : 0;
    const Vec4 pre{color.r * color.a, color.g * color.a, color.b * color.a, color.a};
    const float x0 = r.x - margin, x1 = r.xMax() + margin, y0 = r.y - margin, y1 = r.yMax() + margin;
    // uv0 belongs to the top-left corner of r, uv1 to its bottom-right; the margin extrapolates.
    auto uvAt = [&](float x, float y) {
        float tx = (x - r.x) / r.width, ty = (r.yMax() - y) / r.height;
        return Vec2(uv0.x + (uv1.x - uv0.x) * tx, uv0.y + (uv1.y - uv0.y) * ty);
    };
    auto vertex = [&](float x, float y) {
        Vec2 uv = uvAt(x, y);
        const Vec2 at = turned ? turn_.Apply({x, y}) : Vec2(x, y);
        vertices_.push_back({at.x, at.y, uv.x, uv.y, pre.r, pre.g, pre.b, pre.a, x - (r.x + hw), y - (r.y + hh), hw, hh,
                             radius, shape.stroke, shape.softness, static_cast<float>(static_cast<int>(mode))});
    };
    vertex(x0, y1);  // top-left
    vertex(x1, y1);
    vertex(x1, y0);
    vertex(x0, y0);
}

void QuadBatch::Rect(const vesk::Rect& r, const Vec4& color, const QuadShape& shape) {
    GLuint tex = texture_ && texture_ != solidTexture_ && !vertices_.empty() ? texture_ : solidTexture_;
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
    Flush();
    clip_ = clip;
}

void QuadBatch::Flush() {
    if (vertices_.empty()) return;
    const std::size_t quads = vertices_.size() / kVerticesPerQuad;
    glUseProgram(program_);
    glBindVertexArray(vao_);
    if (quads > indexCapacity_) {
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
    if (beforeDraw) beforeDraw(texture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glUniform1i(uTexture_, 0);
    glUniform2f(uScreen_, static_cast<float>(width_), static_cast<float>(height_));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (clip_) {
        glEnable(GL_SCISSOR_TEST);
        int x0 = static_cast<int>(std::floor(clip_->x)), y0 = static_cast<int>(std::floor(clip_->y));
        int x1 = static_cast<int>(std::ceil(clip_->xMax())), y1 = static_cast<int>(std::ceil(clip_->yMax()));
        glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    glDisable(GL_SCISSOR_TEST);
    ++drawCalls_;
    vertices_.clear();
}

}  // namespace vesk
