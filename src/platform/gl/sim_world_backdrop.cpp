/*
 * Paints the surroundings of a simulated AR camera with two shader programs, one for the sky and
 * one for the world's planes. Init builds the programs and vertex state and has to succeed before
 * anything is drawn. Prepare makes no GL calls: it turns the camera pose and plane outlines into a
 * View holding matrices, world-space triangles and a key. Draw uploads those triangles and paints
 * from the View alone, relying on a depth buffer already cleared to the far value.
 */
#include "platform/gl/sim_world_backdrop.h"

#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/render_mesh.h"
#include "platform/gl/frame_damage.h"
#include "platform/gl/gl_program.h"
#include "platform/sim/sim_ar_world.h"

namespace vesk {
namespace {

// The sky: each pixel's ray from the camera, as the CPU picture casts it.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Normalising keeps dir.y within -1 to 1, so it can serve directly as the blend weight: 0 at the
// horizon, 1 straight up. Rays level or pointing down get the flat ground colour.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat3 uRotation;  // camera to world
uniform vec2 uExtent;    // tan of half the field of view, across and up
out vec4 fragColor;
void main() {
    vec3 dir = normalize(uRotation * vec3(vNdc * uExtent, 1.0));
    vec3 c = dir.y > 0.0 ? mix(vec3(0.75, 0.85, 0.95), vec3(0.35, 0.55, 0.85), dir.y) : vec3(0.35, 0.33, 0.30);
    fragColor = vec4(c, 1.0);
}
)";

const char* kPlaneVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec3 aColour;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec2 vLocal;
out vec3 vColour;
void main() {
    vWorld = aPos;
    vLocal = aLocal;
    vColour = aColour;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// A discarded fragment writes no depth, so the sky later fills that pixel. floor, unlike
// truncation, keeps cells equal in size across zero: local (0.30, -0.10) gives 1 + -1 = 0, an even
// cell, shaded 0.82. At t = 25 the divisor is 2, halving the brightness.
const char* kPlaneFragment = R"(#version 330 core
in vec3 vWorld;
in vec2 vLocal;
in vec3 vColour;
uniform vec3 uCamera;
out vec4 fragColor;
void main() {
    float t = length(vWorld - uCamera);
    if (t >= 100.0) discard;  // farther than the camera sees
    int cells = int(floor(vLocal.x * 4.0)) + int(floor(vLocal.y * 4.0));
    float shade = (cells & 1) == 1 ? 1.0 : 0.82;
    fragColor = vec4(vColour * shade / (1.0 + 0.04 * t), 1.0);
}
)";

}  // namespace

// The GL context must still be current here if Init has run. If it never ran, every id is zero and
// no GL call is made.
SimWorldBackdrop::~SimWorldBackdrop() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (sky_) glDeleteProgram(sky_);
    if (planes_) glDeleteProgram(planes_);
}

Status SimWorldBackdrop::Init() {
    auto sky = CompileProgram(kSkyVertex, kSkyFragment);
    if (!sky) return sky.status();
    sky_ = *sky;
    auto planes = CompileProgram(kPlaneVertex, kPlaneFragment);
    if (!planes) return planes.status();
    planes_ = *planes;
    uSkyRotation_ = glGetUniformLocation(sky_, "uRotation");
    uSkyExtent_ = glGetUniformLocation(sky_, "uExtent");
    uPlaneViewProj_ = glGetUniformLocation(planes_, "uViewProj");
    uPlaneCamera_ = glGetUniformLocation(planes_, "uCamera");
    // The sky's vertices come from gl_VertexID alone, but a core profile still needs a vertex
    // array bound to draw, hence this one without attributes.
    glGenVertexArrays(1, &skyVao_);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Each entry is location, component count and offset, matching the layout locations in
    // kPlaneVertex. The array and buffer must be bound first, as the vertex array records both.
    SetVertexAttributes({{0, 3, offsetof(Vertex, x)}, {1, 2, offsetof(Vertex, lx)}, {2, 3, offsetof(Vertex, r)}},
                        sizeof(Vertex));
    glBindVertexArray(0);
    return {};
}

SimWorldBackdrop::View SimWorldBackdrop::Prepare(const SimARWorld& world, int width, int height) const {
    View v;
    // The empty view keeps tanUp at 0, which makes Draw return at once; this also avoids dividing
    // by a zero height.
    if (width <= 0 || height <= 0) return v;
    const Pose camera = world.cameraPose();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // For example, 60 degrees at 1920 x 1080 gives tanUp 0.577 and tanAcross 1.026.
    v.tanUp = std::tan(world.cameraFieldOfView() * 0.5f * kDegToRad);
    v.tanAcross = v.tanUp * aspect;
    // The camera's own view, reaching past the 100 m the picture shows.
    v.viewProj = glm::perspectiveLH_NO(world.cameraFieldOfView() * kDegToRad, aspect, 0.02f, 200.0f) *
                 glm::inverse(TRS(camera.position, camera.rotation, Vec3(1)));
    v.rotation = glm::mat3_cast(camera.rotation);
    v.camera = camera.position;
    // The planes: a few polygons, built again each frame.
    for (const SimPicturePlane& p : world.PicturePlanes()) {
        const std::vector<Vec2>& outline = *p.polygon;
        for (std::uint32_t i : TriangulatePolygon(outline)) {
            const Vec2 l = outline[i];
            // The outline's second coordinate runs along the plane's local z; local y is 0 across
            // the surface.
            const Vec3 w = p.pose.TransformPoint({l.x, 0, l.y});
            v.planes.push_back({w.x, w.y, w.z, l.x, l.y, p.colour.r, p.colour.g, p.colour.b});
        }
    }
    FrameHash key;
    key.AddFloats(&v.viewProj[0][0], 16);
    key.AddFloats(&v.rotation[0][0], 9);
    key.AddFloats(&v.camera.x, 3);
    key.Add(v.tanAcross), key.Add(v.tanUp);
    key.Add(static_cast<unsigned>(v.planes.size()));
    // Hashes the eight floats of Vertex as one run starting at x, so a field added there must be
    // counted here too.
    for (const Vertex& p : v.planes) key.AddFloats(&p.x, 8);
    v.key = key.value();
    return v;
}

void SimWorldBackdrop::Draw(const View& v) {
    if (!sky_ || v.tanUp <= 0) return;
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);

    // The planes, nearest in front. They go first, so the sky is shaded
    // only where no plane is (the software renderer's time is the pixels it shades).
    if (!v.planes.empty()) {
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glUseProgram(planes_);
        glUniformMatrix4fv(uPlaneViewProj_, 1, GL_FALSE, &v.viewProj[0][0]);
        glUniform3f(uPlaneCamera_, v.camera.x, v.camera.y, v.camera.z);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.planes.size() * sizeof(Vertex)), v.planes.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.planes.size()));
    }

    // The sky at the far end of the depth range: it passes only where the
    // depth is still as cleared.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(sky_);
    glUniformMatrix3fv(uSkyRotation_, 1, GL_FALSE, &v.rotation[0][0]);
    glUniform2f(uSkyExtent_, v.tanAcross, v.tanUp);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // glClear obeys the depth mask, so writing must be on again before the clear below.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glClear(GL_DEPTH_BUFFER_BIT);  // the picture is behind everything of the scene
}

}  // namespace vesk
