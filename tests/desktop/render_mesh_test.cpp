// Meshes the 3D renderer draws: the primitives face outwards, OBJ files come
// in mirrored into the left-handed space with normals, broken files are
// refused, and plane outlines triangulate into their own area.
#include "platform/engine/render_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

// Front faces are clockwise seen from outside: cross(b - a, c - a) points out of the shape.
void ExpectOutwardFaces(const Mesh& m, Vec3 inside) {
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        Vec3 n = glm::cross(b - a, c - a);
        if (glm::length(n) < 1e-9f) continue;
        EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f - inside), 0) << m.name << " triangle " << i / 3;
    }
}

float Area(const std::vector<Vec2>& p, const std::vector<std::uint32_t>& tris) {
    float sum = 0;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        Vec2 a = p[tris[i]], b = p[tris[i + 1]], c = p[tris[i + 2]];
        sum += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
    }
    return sum;
}

TEST(RenderMesh, PrimitivesAreClosedAndFaceOutwards) {
    for (PrimitiveType t : {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Cylinder}) {
        MeshPtr m = PrimitiveMesh(t);
        ASSERT_TRUE(m && m->Valid());
        ExpectOutwardFaces(*m, Vec3(0));
        EXPECT_EQ(PrimitiveMesh(t), m);  // one shared instance
    }
    // The quad faces a camera that looks along +Z; the plane faces up.
    MeshPtr quad = PrimitiveMesh(PrimitiveType::Quad);
    ExpectOutwardFaces(*quad, Vec3(0, 0, 1));
    ExpectOutwardFaces(*PrimitiveMesh(PrimitiveType::Plane), Vec3(0, -1, 0));
}

TEST(RenderMesh, ObjIsMirroredIntoTheLeftHandedSpace) {
    // A right-handed, counter-clockwise cube corner triangle and a quad with normals.
    auto r = ParseObjMesh(
        "# comment\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n"
        "f 1/1/1 2/2/1 3/3/1\nf -3 -2 -1\n");
    ASSERT_TRUE(r.mesh) << r.error;
    const Mesh& m = *r.mesh;
    ASSERT_TRUE(m.Valid());
    EXPECT_EQ(m.triangleCount(), 2u);
    EXPECT_FLOAT_EQ(m.positions[m.indices[1]].x + m.positions[m.indices[2]].x, -1);  // x mirrored
    // The file's front (+Z) stays the front after mirroring: clockwise seen from +Z.
    ExpectOutwardFaces(m, Vec3(-0.3f, 0.3f, -1));
    // The second face has no normals: it gets its face's normal, not the first face's vertices.
    EXPECT_EQ(m.positions.size(), 6u);
}

TEST(RenderMesh, SmoothsCurvesAndKeepsSharpEdges) {
    // A cube without normals: its corners must not be averaged across the 90 degree edges.
    const char* cube =
        "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
        "f 1 4 3 2\nf 5 6 7 8\nf 1 5 8 4\nf 2 3 7 6\nf 4 8 7 3\nf 1 2 6 5\n";
    auto r = ParseObjMesh(cube);
    ASSERT_TRUE(r.mesh) << r.error;
    for (const Vec3& n : r.mesh->normals) {
        float largest = std::max({std::abs(n.x), std::abs(n.y), std::abs(n.z)});
        EXPECT_NEAR(largest, 1, 1e-5f);  // axis-aligned: flat faces
    }
    EXPECT_EQ(r.mesh->positions.size(), 24u);
}

TEST(RenderMesh, BrokenFilesAreRefused) {
    const char* bad[] = {
        "",                                       // no faces
        "v 0 0 0\nv 1 0 0\nf 1 2\n",              // two corners
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",   // index past the end
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",   // OBJ indices start at 1
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n",  // negative past the start
        "v 0 0 nan\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
        "v 0 0\n",                                 // too few numbers
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/9 2 3\n",  // texture index past the end
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//x 2 3\n",
        "v 1e999 0 0\n",
    };
    for (const char* text : bad) {
        auto r = ParseObjMesh(text);
        EXPECT_FALSE(r.mesh) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }
    MeshLimits tight;
    tight.maxTriangles = 1;
    EXPECT_FALSE(ParseObjMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3 4\n", tight).mesh);
    EXPECT_FALSE(LoadObjMesh("/nonexistent/mesh.obj").mesh);
}

TEST(RenderMesh, PolygonsTriangulateIntoTheirArea) {
    struct Case {
        std::vector<Vec2> points;
        float area;
        std::size_t triangles;
    } cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 2},
        {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 1, 2},                  // clockwise
        {{{0, 0}, {2, 0}, {2, 2}, {1, 0.5f}, {0, 2}}, 2.5f, 3},    // concave (an arrow)
        {{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 5, 4},  // an L
        {{{0, 0}, {1, 0}}, 0, 0},
        {{{0, 0}, {1, 1}, {2, 2}}, 0, 0},  // collinear
    };
    for (auto& c : cases) {
        auto tris = TriangulatePolygon(c.points);
        EXPECT_EQ(tris.size(), c.triangles * 3) << c.points.size();
        EXPECT_NEAR(Area(c.points, tris), c.area, 1e-4f);
        for (auto i : tris) EXPECT_LT(i, c.points.size());
    }
    // A self-intersecting bow tie ends without hanging.
    auto tie = TriangulatePolygon({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
    for (auto i : tie) EXPECT_LT(i, 4u);
}

}  // namespace
}  // namespace vesk
