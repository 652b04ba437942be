#pragma once
// Triangle meshes for the 3D scene: the built-in primitives and a reader for
// simple Wavefront OBJ files. Pure data, no graphics API: a renderer uploads
// a mesh once per `revision`.
//
// Conventions: positions in metres in the object's local space (left-handed,
// +Y up, +Z forward); texture coordinates with (0, 0) at the picture's
// bottom-left corner; triangles wound clockwise seen from their front side.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace vesk {

struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;           // one per position, or empty (the renderer uses face normals)
    std::vector<Vec2> uvs;               // one per position, or empty
    std::vector<std::uint32_t> indices;  // three per triangle
    std::string name;
    std::uint64_t revision = 0;

    std::size_t triangleCount() const { return indices.size() / 3; }
    // Every index in range and normals/uvs sized to match, so a renderer can trust it.
    bool Valid() const;
};
using MeshPtr = std::shared_ptr<const Mesh>;

// The built-in shapes, sized as the usual engine primitives:
// Box a 1 m cube; Sphere 1 m across; Cylinder 1 m across and 2 m tall along Y;
// Plane 10 x 10 m in the XZ plane facing +Y; Quad 1 x 1 m in the XY plane facing -Z
// (towards a camera that looks along +Z).
enum class PrimitiveType { Box, Sphere, Cylinder, Plane, Quad };

// One shared instance per shape.
MeshPtr PrimitiveMesh(PrimitiveType type);
const char* PrimitiveName(PrimitiveType type);

struct MeshLimits {
    std::size_t maxFileBytes = 64u << 20;
    std::size_t maxVertices = 2'000'000;
    std::size_t maxTriangles = 4'000'000;
};

struct MeshLoadResult {
    MeshPtr mesh;       // null on failure
    std::string error;  // why, empty on success
};

// Reads `v`, `vt`, `vn` and `f` lines (polygons are fanned into triangles,
// negative indices count from the end); other lines are ignored. OBJ files are
// right-handed: X is mirrored and the winding reversed on the way in.
MeshLoadResult ParseObjMesh(std::string_view text, const MeshLimits& limits = {});
MeshLoadResult LoadObjMesh(const std::string& path, const MeshLimits& limits = {});

// Triangulates a simple polygon (either winding, convex or not) by ear
// clipping; returns indices into `points`, three per triangle. Degenerate
// input (fewer than 3 points, zero area) gives no triangles.
std::vector<std::uint32_t> TriangulatePolygon(const std::vector<Vec2>& points);

}  // namespace vesk
