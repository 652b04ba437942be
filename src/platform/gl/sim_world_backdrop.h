#pragma once
// The simulated AR world behind the 3D scene, drawn by the GPU every frame:
// a sky and ground haze pass over the whole view, then the world's planes
// as polygons with their 25 cm checker, darker with distance, as the
// simulated camera picture shows them (platform/sim/sim_camera_picture.h).
// The CPU picture is then only made when a component asks for it.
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
    // Draws what the world's camera sees, with its field of view, over the
    // whole width x height viewport; leaves the depth buffer cleared for the
    // scene in front of it.
    void Draw(const SimARWorld& world, int width, int height);

private:
    struct Vertex {
        float x, y, z;  // world
        float lx, lz;   // in the plane's frame
        float r, g, b;  // the plane's colour
    };
    GLuint sky_ = 0, planes_ = 0;
    GLint uSkyRotation_ = -1, uSkyExtent_ = -1, uPlaneViewProj_ = -1, uPlaneCamera_ = -1;
    GLuint skyVao_ = 0, vao_ = 0, vbo_ = 0;
    std::vector<Vertex> vertices_;
};

}  // namespace vesk
