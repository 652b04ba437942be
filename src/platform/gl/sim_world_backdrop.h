#pragma once
// The simulated AR world behind the 3D scene, drawn by the GPU every frame:
// a sky and ground haze pass over the whole view, then the world's planes
// as polygons with their 25 cm checker, darker with distance, as the
// simulated camera picture shows them (platform/sim/sim_camera_picture.h).
// The CPU picture is then only made when a component asks for it.
#include <cstdint>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/result.h"
#include "platform/gl/gl.h"

namespace vesk {

class SimARWorld;

class SimWorldBackdrop {
public:
    SimWorldBackdrop() = default;
    ~SimWorldBackdrop();
    SimWorldBackdrop(const SimWorldBackdrop&) = delete;
    SimWorldBackdrop& operator=(const SimWorldBackdrop&) = delete;

    Status Init();

    struct Vertex {
        float x, y, z;  // world
        float lx, lz;   // in the plane's frame
        float r, g, b;  // the plane's colour
    };
    // What the world's camera sees now, with its field of view, over a
    // width x height viewport; `key` changes whenever the picture does.
    struct View {
        std::uint64_t key = 0;
        Mat4 viewProj{1};
        glm::mat3 rotation{1};
        Vec3 camera{0};
        float tanAcross = 0, tanUp = 0;
        std::vector<Vertex> planes;
    };
    View Prepare(const SimARWorld& world, int width, int height) const;
    // Draws the view into the bound framebuffer; leaves the depth buffer
    // cleared for the scene in front of it.
    void Draw(const View& view);

private:
    GLuint sky_ = 0, planes_ = 0;
    GLint uSkyRotation_ = -1, uSkyExtent_ = -1, uPlaneViewProj_ = -1, uPlaneCamera_ = -1;
    GLuint skyVao_ = 0, vao_ = 0, vbo_ = 0;
};

}  // namespace vesk
