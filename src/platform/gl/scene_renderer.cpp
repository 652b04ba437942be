/*
 * Draws the 3D scene in two steps: Prepare walks the cameras and objects and records commands, and
 * Draw replays them. While recording, what decides the picture goes into key_, and the value
 * Prepare returns lets a caller compare frames before drawing. For each camera the order is clear,
 * background, GL state, opaque meshes, sorted translucent items, then the items on top. Meshes are
 * uploaded during Prepare and kept in meshes_ until EndFrame finds their mesh gone. A background
 * picture is recorded as a run in batch_, so that batch must keep its runs until Draw.
 */
#include "platform/gl/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "platform/ar/ar_session_components.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"
#include "platform/gl/gl_program.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"

namespace vesk {
namespace {

// Position, normal and texture coordinates of a mesh vertex (SceneRenderer::Vertex).
template <typename Vertex>
void MeshVertexAttributes() {
    SetVertexAttributes({{0, 3, offsetof(Vertex, px)}, {1, 3, offsetof(Vertex, nx)}, {2, 2, offsetof(Vertex, u)}},
                        sizeof(Vertex));
}

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat3 uNormal;
out vec3 vNormal;
out vec2 vUv;
void main() {
    gl_Position = uMvp * vec4(aPos, 1.0);
    vNormal = uNormal * aNormal;
    vUv = aUv;
}
)";

// Light runs from 0.38, where the surface gets none directly, to 0.38 + 0.72 = 1.10 where it faces
// the light straight on. It scales rgb alone, so lighting does not change how much of the
// background shows through.
const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;       // premultiplied
uniform sampler2D uTexture;
uniform int uUseTexture;
uniform int uLit;
uniform vec3 uLight;       // direction the light travels, world space
out vec4 fragColor;
void main() {
    vec4 c = uColor;
    if (uUseTexture == 1) c *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float light = 0.38 + 0.72 * max(dot(n, -uLight), 0.0);
        c.rgb *= light;
    }
    fragColor = c;
}
)";

Vec4 Premultiply(const Vec4& c) {
    return {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

}  // namespace

// One drawing held back for sorting. key runs inside PrepareCamera, once the order is known; draw
// runs later, from Draw, so it must hold copies or shared data and no reference to a local.
struct SceneRenderer::Item {
    float depth = 0;  // view-space distance, for sorting
    std::function<void()> draw;
    std::function<void()> key;  // adds what decides its pixels to the frame's key
};

SceneRenderer::~SceneRenderer() {
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    if (dynVao_) glDeleteVertexArrays(1, &dynVao_);
    if (dynVbo_) glDeleteBuffers(1, &dynVbo_);
    if (program_) glDeleteProgram(program_);
}

Status SceneRenderer::Init() {
    if (Status backdrop = world_.Init(); !backdrop) return backdrop;
    auto program = CompileProgram(kVertex, kFragment);
    if (!program) return program.status();
    program_ = *program;
    uMvp_ = glGetUniformLocation(program_, "uMvp");
    uNormal_ = glGetUniformLocation(program_, "uNormal");
    uColor_ = glGetUniformLocation(program_, "uColor");
    uTexture_ = glGetUniformLocation(program_, "uTexture");
    uUseTexture_ = glGetUniformLocation(program_, "uUseTexture");
    uLit_ = glGetUniformLocation(program_, "uLit");
    uLight_ = glGetUniformLocation(program_, "uLight");
    glGenVertexArrays(1, &dynVao_);
    glGenBuffers(1, &dynVbo_);
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    MeshVertexAttributes<Vertex>();
    glBindVertexArray(0);
    return {};
}

// Returns the GL copy of a mesh, or null when there is nothing valid to draw. Draw commands keep
// the pointer while later calls add more meshes, so meshes_ must be a container whose entries do
// not move. It makes GL calls, so Prepare too needs a current context.
const SceneRenderer::GpuMesh* SceneRenderer::Upload(const MeshPtr& mesh) {
    if (!mesh || mesh->indices.empty() || !mesh->Valid()) return nullptr;
    GpuMesh& g = meshes_[mesh.get()];
    // The table is keyed by address, and a new mesh may get the address of a freed one. Comparing
    // the weak reference catches that; the revision catches edits to the same mesh.
    if (g.ref.lock() == mesh && g.revision == mesh->revision && g.vao) return &g;
    g.ref = mesh;
    g.revision = mesh->revision;
    std::vector<Vec3> normals = mesh->normals;
    if (normals.size() != mesh->positions.size()) {
        normals.assign(mesh->positions.size(), Vec3(0));
        for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
            auto a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
            // The cross product is twice as long for twice the area, so large triangles weigh more
            // in a shared vertex's normal.
            Vec3 n = glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
        // A vertex used by no triangle, or only by degenerate ones, has no direction to normalize
        // and gets straight up.
        for (auto& n : normals) n = glm::length(n) > 1e-12f ? glm::normalize(n) : Vec3(0, 1, 0);
    }
    std::vector<Vertex> v(mesh->positions.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Vec3& p = mesh->positions[i];
        Vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vec2(0);
        v[i] = {p.x, p.y, p.z, normals[i].x, normals[i].y, normals[i].z, uv.x, uv.y};
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    MeshVertexAttributes<Vertex>();
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(mesh->indices.size());
    return &g;
}

// Relies on viewProj_ and lightDir_, which the camera's command sets during Draw, so it must not
// run while commands are being recorded. The inverse transpose keeps normals square to stretched
// surfaces: a scale of (2, 1, 1) multiplies a normal's x by 0.5, and the shader normalizes the
// result.
void SceneRenderer::SetCommon(const Mat4& model, const Vec4& color, GLuint texture, bool lit) {
    glUseProgram(program_);
    Mat4 mvp = viewProj_ * model;
    glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix4fv(uMvp_, 1, GL_FALSE, &mvp[0][0]);
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, &normal[0][0]);
    Vec4 pre = Premultiply(color);
    glUniform4f(uColor_, pre.r, pre.g, pre.b, pre.a);
    glUniform1i(uUseTexture_, texture ? 1 : 0);
    glUniform1i(uLit_, lit ? 1 : 0);
    glUniform3f(uLight_, lightDir_.x, lightDir_.y, lightDir_.z);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(uTexture_, 0);
}

void SceneRenderer::DrawMesh(const GpuMesh& gpu, const Mat4& model, const Vec4& color, GLuint texture, bool lit,
                             bool cull) {
    SetCommon(model, color, texture, lit);
    if (cull) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Front faces are clockwise; a mirroring scale turns them over.
        glFrontFace(glm::determinant(glm::mat3(model)) < 0 ? GL_CCW : GL_CW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glBindVertexArray(gpu.vao);
    glDrawElements(GL_TRIANGLES, gpu.count, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    ++drawCalls_;
}

// Serves sprites, lines and polygons, whose vertices are already in world space: hence the
// identity model matrix, and no culling, since they may be seen from either side. One buffer is
// refilled on each call, so uploading and drawing have to stay together.
void SceneRenderer::DrawDynamic(const std::vector<Vertex>& vertices, const Vec4& color, GLuint texture) {
    if (vertices.empty()) return;
    SetCommon(Mat4(1), color, texture, false);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    glBindVertexArray(0);
    ++drawCalls_;
}

// The count goes in first, so that splitting the same vertices differently between two lists, such
// as a polygon's fill and outline, changes what is hashed. Reading 8 floats from px relies on
// Vertex being three position, three normal and two uv floats without gaps.
void SceneRenderer::KeyVertices(const std::vector<Vertex>& vertices) {
    key_.Add(static_cast<unsigned>(vertices.size()));
    for (const Vertex& v : vertices) key_.AddFloats(&v.px, 8);
}

// The name alone would miss new pixels loaded into the same texture; the generation covers that.
void SceneRenderer::KeyTexture(GLuint texture) {
    key_.Add(static_cast<unsigned>(texture));
    key_.Add(textures_.Generation(texture));
}

// Records at most one background. The simulated world wins when it is tracking and has a camera
// image; otherwise the camera's CameraBackground picture is tried, and with neither the clear
// colour remains.
void SceneRenderer::PrepareBackground(Engine& engine, Camera& camera, int width, int height) {
    // An AR camera over the simulated world: the world itself, as its camera sees it now.
    if (auto* live = camera.gameObject().GetComponent<ARCameraBackground>(); live && live->isActiveAndEnabled()) {
        const SimARWorld* world = FindSimAR(engine).world;
        if (world && world->tracking() && !world->desc().faults.noCameraImage) {
            auto view = std::make_shared<SimWorldBackdrop::View>(world_.Prepare(*world, width, height));
            // The leading number keeps kinds of content apart in the key: 1 and 2 for the
            // backgrounds, 3 to 5 for sprites, lines and polygons.
            key_.Add(1);
            key_.Add(view->key);
            commands_.push_back([this, view](const std::optional<PixelBox>&) { world_.Draw(*view); });
            return;
        }
    }
    auto* bg = camera.gameObject().GetComponent<CameraBackground>();
    GLuint tex = bg && bg->isActiveAndEnabled() ? textures_.Get(bg->texture) : 0;
    if (!tex) return;
    // Cover the screen keeping the picture's aspect: crop the uv rectangle.
    Rect uv = bg->uvRect;
    float picW = static_cast<float>(bg->texture->width()) * uv.width;
    float picH = static_cast<float>(bg->texture->height()) * uv.height;
    float screenAspect = static_cast<float>(width) / static_cast<float>(height);
    if (picW > 0 && picH > 0) {
        float picAspect = picW / picH;
        // With the full uv rectangle, a 2000 x 1000 picture on a screen of aspect 1.5 keeps 1.5 /
        // 2 = 0.75 of its width and loses 0.125 on each side.
        if (picAspect > screenAspect) {
            float keep = screenAspect / picAspect;
            uv.x += uv.width * (1 - keep) * 0.5f;
            uv.width *= keep;
        } else {
            float keep = picAspect / screenAspect;
            uv.y += uv.height * (1 - keep) * 0.5f;
            uv.height *= keep;
        }
    }
    key_.Add(2);
    KeyTexture(tex);
    key_.AddFloats(&uv.x, 4);
    batch_.SetClip(std::nullopt);
    // mark closes whatever run is open, so first to last holds the picture alone. The clip is
    // dropped beforehand to let it cover the screen.
    const std::size_t first = batch_.mark();
    // uv counts up from the picture's bottom while the texture's v runs down from its top, so the
    // top-left corner takes 1 - (uv.y + uv.height).
    batch_.Picture({0, 0, static_cast<float>(width), static_cast<float>(height)}, tex, {uv.x, 1 - (uv.y + uv.height)},
                   {uv.x + uv.width, 1 - uv.y}, Vec4(1));
    const std::size_t last = batch_.mark();
    commands_.push_back([this, first, last](const std::optional<PixelBox>& box) {
        batch_.Draw(first, last, box);
        // batch_.Draw switched the depth test off; the meshes that follow need it.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
    });
}

void SceneRenderer::PrepareCamera(Engine& engine, Camera& camera, int width, int height, bool first) {
    Scene& scene = *engine.activeScene();
    const Vec4 clear = camera.backgroundColor;
    // Over the camera's own picture (composited behind this frame by the
    // platform), the frame starts transparent and has no background of its own.
    const Vec4 clearTo = passthrough_ ? Vec4(0) : Vec4(clear.r, clear.g, clear.b, 1);
    key_.AddFloats(&clearTo.r, 4);
    key_.Add(first);
    commands_.push_back([clearTo, first](const std::optional<PixelBox>&) {
        glClearColor(clearTo.r, clearTo.g, clearTo.b, clearTo.a);
        // glClear obeys the depth mask, so writing has to be on. A later camera clears depth
        // alone: it draws over the earlier picture without being hidden by its geometry.
        glDepthMask(GL_TRUE);
        glClear((first ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT);
    });
    if (!passthrough_) PrepareBackground(engine, camera, width, height);

    const Mat4 view = camera.ViewMatrix();
    const Mat4 viewProj = camera.ProjectionMatrix() * view;
    const SceneObject& camObj = camera.gameObject();
    const Vec3 camPos = camObj.position(), camRight = camObj.right(), camUp = camObj.up(), camFwd = camObj.forward();
    // The light hangs on the camera, shining forwards, down and to its right, so the shading
    // changes as the view turns.
    const Vec3 lightDir = glm::normalize(camFwd * 0.45f - camUp * 0.8f + camRight * 0.35f);
    // Larger values lie farther away; the sorts below rely on it.
    auto viewDepth = [&](const Vec3& p) { return (view * Vec4(p, 1)).z; };
    key_.AddFloats(&viewProj[0][0], 16);
    key_.AddFloats(&lightDir.x, 3);
    // Set by a command and not here, because with several cameras the last one prepared would
    // otherwise decide the view for the others too.
    commands_.push_back([this, viewProj, lightDir](const std::optional<PixelBox>&) {
        viewProj_ = viewProj;
        lightDir_ = lightDir;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    });

    std::vector<Item> translucent;
    std::vector<Item> onTop;
    auto ribbon = [&](const std::vector<Vec3>& pts, bool loop, float width3d, std::vector<Vertex>& out) {
        const std::size_t n = pts.size();
        if (n < 2 || width3d <= 0) return;
        const std::size_t segs = loop && n > 2 ? n : n - 1;
        for (std::size_t i = 0; i < segs; ++i) {
            Vec3 a = pts[i], b = pts[(i + 1) % n];
            Vec3 dir = b - a;
            if (glm::length(dir) < 1e-9f) continue;
            Vec3 toCam = camPos - (a + b) * 0.5f;
            Vec3 side = glm::cross(dir, toCam);
            // Looking straight along the segment leaves no sideways direction, so the camera's up
            // stands in; if that is parallel too, the segment is dropped.
            if (glm::length(side) < 1e-9f) side = glm::cross(dir, camUp);
            if (glm::length(side) < 1e-9f) continue;
            side = glm::normalize(side) * (width3d * 0.5f);
            // Extend each segment by half a width so corners close.
            Vec3 ext = glm::normalize(dir) * (width3d * 0.5f);
            Vec3 p0 = a - ext - side, p1 = a - ext + side, p2 = b + ext + side, p3 = b + ext - side;
            for (const Vec3& p : {p0, p1, p2, p0, p2, p3}) out.push_back({p.x, p.y, p.z, 0, 0, 1, 0, 0});
        }
    };
    // A mesh's draw: what decides its pixels goes into the frame's key.
    auto keyMesh = [&](const GpuMesh* gpu, const MeshRenderer& mr, const Mat4& model, GLuint tex) {
        // Address and revision together stand for the mesh's contents, which saves hashing its
        // vertices in each frame.
        key_.Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(mr.mesh.get())));
        key_.Add(gpu->revision);
        key_.AddFloats(&model[0][0], 16);
        key_.AddFloats(&mr.color.r, 4);
        KeyTexture(tex);
        key_.Add(mr.shading == Shading::Lit);
        key_.Add(mr.doubleSided);
        key_.Add(mr.translucent);
    };

    scene.ForEachObject(
        [&](SceneObject& o, int) {
            for (auto& c : o.components()) {
                if (c->destroyed() || !c->enabled()) continue;
                if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
                    const GpuMesh* gpu = Upload(mr->mesh);
                    if (!gpu || mr->color.a <= 0) continue;
                    Mat4 model = o.localToWorldMatrix();
                    GLuint tex = textures_.Get(mr->texture);
                    bool lit = mr->shading == Shading::Lit;
                    Vec4 color = mr->color;
                    bool cull = !mr->doubleSided;
                    // Opaque meshes go straight into the commands in scene order, as the depth
                    // test settles what is in front. Blending depends on order, so the others wait
                    // for the sort. Alpha in the texture alone does not send a mesh there;
                    // translucent has to be set.
                    if (mr->translucent || mr->color.a < 1) {
                        translucent.push_back({viewDepth(o.position()), [this, gpu, model, color, tex, lit, cull] {
                                                   DrawMesh(*gpu, model, color, tex, lit, cull);
                                               }});
                        // keyMesh is a local held by reference, so this must be called before
                        // PrepareCamera returns.
                        translucent.back().key = [&keyMesh, gpu, mr, model, tex] { keyMesh(gpu, *mr, model, tex); };
                    } else {
                        keyMesh(gpu, *mr, model, tex);
                        commands_.push_back([this, gpu, model, color, tex, lit, cull](const std::optional<PixelBox>&) {
                            DrawMesh(*gpu, model, color, tex, lit, cull);
                        });
                    }
                } else if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get())) {
                    if (sr->color.a <= 0) continue;
                    GLuint tex = textures_.Get(sr->sprite);
                    Vec2 size = sr->size;
                    // A 200 x 100 sprite with size.x = 1 gets a height of 0.5, whatever size.y
                    // said.
                    if (sr->preserveAspect && sr->sprite && sr->sprite->width() > 0)
                        size.y =
                            size.x * static_cast<float>(sr->sprite->height()) / static_cast<float>(sr->sprite->width());
                    Vec3 centre = o.position(), right, up;
                    if (sr->billboard) {
                        Vec3 s = o.lossyScale();
                        right = camRight * (size.x * std::abs(s.x));
                        up = camUp * (size.y * std::abs(s.y));
                    } else {
                        Mat4 m = o.localToWorldMatrix();
                        // A w of 0 leaves out the translation, so only rotation and scale shape
                        // the edges; the position comes in through centre.
                        right = Vec3(m * Vec4(size.x, 0, 0, 0));
                        up = Vec3(m * Vec4(0, size.y, 0, 0));
                    }
                    // The pivot is a fraction of the sprite: (0.5, 0.5) centres it on the object,
                    // (0, 0) puts its lower left corner there.
                    Vec3 bl = centre - right * sr->pivot.x - up * sr->pivot.y;
                    Vec3 p[4] = {bl, bl + up, bl + up + right, bl + right};
                    auto v = std::make_shared<std::vector<Vertex>>();
                    const Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
                    for (int i : {0, 1, 2, 0, 2, 3})
                        v->push_back({p[i].x, p[i].y, p[i].z, 0, 0, -1, uvs[i].x, uvs[i].y});
                    Vec4 color = sr->color;
                    auto& list = sr->drawOnTop ? onTop : translucent;
                    list.push_back({viewDepth(centre), [this, v, color, tex] { DrawDynamic(*v, color, tex); }});
                    list.back().key = [this, v, color, tex] {
                        key_.Add(3);
                        KeyVertices(*v);
                        key_.AddFloats(&color.r, 4);
                        KeyTexture(tex);
                    };
                } else if (auto* lr = dynamic_cast<LineRenderer*>(c.get())) {
                    if (lr->points.size() < 2 || lr->color.a <= 0) continue;
                    std::vector<Vec3> pts = lr->points;
                    if (!lr->useWorldSpace)
                        for (auto& p : pts) p = o.TransformPoint(p);
                    auto v = std::make_shared<std::vector<Vertex>>();
                    ribbon(pts, lr->loop, lr->width, *v);
                    Vec3 mid(0);
                    for (auto& p : pts) mid += p;
                    mid /= static_cast<float>(pts.size());
                    Vec4 color = lr->color;
                    translucent.push_back({viewDepth(mid), [this, v, color] { DrawDynamic(*v, color, 0); }});
                    translucent.back().key = [this, v, color] {
                        key_.Add(4);
                        KeyVertices(*v);
                        key_.AddFloats(&color.r, 4);
                    };
                } else if (auto* pr = dynamic_cast<PolygonRenderer*>(c.get())) {
                    if (pr->points.size() < 3) continue;
                    // The polygon is cut into triangles in its own 2D coordinates and then laid on
                    // the object's local y = 0 plane. The indices serve both lists, so world must
                    // keep the order of points.
                    std::vector<std::uint32_t> tris = TriangulatePolygon(pr->points);
                    std::vector<Vec3> world;
                    world.reserve(pr->points.size());
                    for (const Vec2& p : pr->points) world.push_back(o.TransformPoint({p.x, 0, p.y}));
                    auto fill = std::make_shared<std::vector<Vertex>>();
                    for (auto i : tris) {
                        const Vec3& w = world[i];
                        fill->push_back({w.x, w.y, w.z, 0, 1, 0, pr->points[i].x, pr->points[i].y});
                    }
                    auto outline = std::make_shared<std::vector<Vertex>>();
                    ribbon(world, true, pr->outlineWidth, *outline);
                    Vec4 fc = pr->fillColor, oc = pr->outlineColor;
                    GLuint tex = textures_.Get(pr->texture);
                    translucent.push_back({viewDepth(o.position()), [this, fill, outline, fc, oc, tex] {
                                               glDepthMask(GL_FALSE);
                                               if (fc.a > 0) DrawDynamic(*fill, fc, tex);
                                               if (oc.a > 0) DrawDynamic(*outline, oc, 0);
                                               glDepthMask(GL_TRUE);
                                           }});
                    translucent.back().key = [this, fill, outline, fc, oc, tex] {
                        key_.Add(5);
                        KeyVertices(*fill);
                        KeyVertices(*outline);
                        key_.AddFloats(&fc.r, 4);
                        key_.AddFloats(&oc.r, 4);
                        KeyTexture(tex);
                    };
                }
            }
        },
        true);

    // Far to near; translucent things test depth but do not write it.
    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });
    std::stable_sort(onTop.begin(), onTop.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    // Keys are added after sorting, since the order decides how the layers blend, and before the
    // lists are moved into the command.
    key_.Add(static_cast<unsigned>(translucent.size()));
    for (auto& item : translucent) item.key();
    key_.Add(static_cast<unsigned>(onTop.size()));
    for (auto& item : onTop) item.key();
    commands_.push_back(
        [translucent = std::move(translucent), onTop = std::move(onTop)](const std::optional<PixelBox>&) {
            glDepthMask(GL_FALSE);
            for (auto& item : translucent) item.draw();
            glDepthMask(GL_TRUE);
            glDisable(GL_DEPTH_TEST);
            for (auto& item : onTop) item.draw();
            glDisable(GL_CULL_FACE);
        });
}

// Starts over with no commands and an empty key. Call it after batch_ has begun its frame: the
// background command holds run numbers, and a later Begin would clear the runs they refer to.
std::uint64_t SceneRenderer::Prepare(Engine& engine, int width, int height, const Vec4& fallbackClear) {
    commands_.clear();
    key_ = {};
    key_.Add(width), key_.Add(height);
    key_.Add(passthrough_);
    commands_.push_back([width, height](const std::optional<PixelBox>&) { glViewport(0, 0, width, height); });
    Scene* scene = engine.activeScene();
    std::vector<Camera*> cameras;
    if (scene) cameras = scene->FindObjectsOfType<Camera>();
    // Without a scene or a camera the frame is still cleared, to the opaque fallback colour, which
    // goes into the key.
    if (cameras.empty()) {
        const Vec4 clear{fallbackClear.r, fallbackClear.g, fallbackClear.b, 1};
        key_.AddFloats(&clear.r, 4);
        commands_.push_back([clear](const std::optional<PixelBox>&) {
            glClearColor(clear.r, clear.g, clear.b, clear.a);
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        });
        return key_.value();
    }
    bool first = true;
    for (Camera* camera : cameras) {
        PrepareCamera(engine, *camera, width, height, first);
        first = false;
    }
    return key_.value();
}

// Commands are not used up, so the same recording can be drawn again for another box. The clear
// and the meshes ignore box, so the scissor test must already be set to it for them to stay
// inside.
void SceneRenderer::Draw(const std::optional<PixelBox>& box) {
    drawCalls_ = 0;
    for (const Command& command : commands_) command(box);
}

// Frees the buffers of meshes that no longer exist. Recorded commands may still point to these
// entries, so it belongs after Draw, with a new Prepare before the next one.
void SceneRenderer::EndFrame() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.ref.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vesk
