#pragma once
// Draws the 3D scene under every active Camera: the camera background (the
// simulated AR world live behind an AR camera, a background picture, or the
// camera's clear colour), then opaque meshes
// with depth test, then translucent meshes, sprites, polygons and lines from
// far to near. Reads the render components of platform/render_components.h.
// A frame is prepared first (what to draw, and a key of everything that
// decides its pixels: equal keys draw equal pictures), then drawn, whole or
// within a damaged box.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/engine/render_mesh.h"
#include "platform/engine/result.h"
#include "platform/gl/frame_damage.h"
#include "platform/gl/gl.h"
#include "platform/gl/quad_batch.h"
#include "platform/gl/sim_world_backdrop.h"
#include "platform/gl/texture_cache.h"

namespace vesk {

class Engine;
class Camera;

class SceneRenderer {
public:
    SceneRenderer(QuadBatch& batch, TextureCache& textures) : batch_(batch), textures_(textures) {}
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    Status Init();
    // Prepares the frame's 3D drawing (uploading meshes and pictures as
    // needed) and returns its key. Without an active camera the frame is
    // cleared to `fallbackClear`. A camera's background picture is recorded in
    // the quad batch, which must have begun the frame.
    std::uint64_t Prepare(Engine& engine, int width, int height, const Vec4& fallbackClear);
    // Draws what Prepare made, into the bound framebuffer; given a box, only
    // inside it (the caller has set it as the scissor).
    void Draw(const std::optional<PixelBox>& box);
    void EndFrame();

    int drawCalls() const { return drawCalls_; }
    // The platform shows the camera's picture behind the frame (an AR
    // session's compositor): cameras clear to transparent, draw no background.
    void setPassthrough(bool on) { passthrough_ = on; }

private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> ref;
        std::uint64_t revision = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    struct Vertex {
        float px, py, pz, nx, ny, nz, u, v;
    };
    struct Item;

    const GpuMesh* Upload(const MeshPtr& mesh);
    using Command = std::function<void(const std::optional<PixelBox>& box)>;
    void PrepareCamera(Engine& engine, Camera& camera, int width, int height, bool first);
    void PrepareBackground(Engine& engine, Camera& camera, int width, int height);
    void KeyVertices(const std::vector<Vertex>& vertices);
    void KeyTexture(GLuint texture);
    void DrawMesh(const GpuMesh& gpu, const Mat4& model, const Vec4& color, GLuint texture, bool lit, bool cull);
    void DrawDynamic(const std::vector<Vertex>& vertices, const Vec4& color, GLuint texture);
    void SetCommon(const Mat4& model, const Vec4& color, GLuint texture, bool lit);

    QuadBatch& batch_;
    TextureCache& textures_;
    SimWorldBackdrop world_;
    GLuint program_ = 0;
    GLint uMvp_ = -1, uNormal_ = -1, uColor_ = -1, uTexture_ = -1, uUseTexture_ = -1, uLit_ = -1, uLight_ = -1;
    GLuint dynVao_ = 0, dynVbo_ = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::vector<Command> commands_;  // the prepared frame
    FrameHash key_;
    Mat4 viewProj_{1};
    Vec3 lightDir_{0, -1, 0};
    int drawCalls_ = 0;
    bool passthrough_ = false;
};

}  // namespace vesk
