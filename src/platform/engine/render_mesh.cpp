/*
 * Builds the triangle meshes the renderer draws: the built-in primitives, models read from OBJ
 * text, and the triangles of flat outlines. Primitives are generated once per type, then shared
 * from a cache. OBJ text is first read into lists and triangles, then turned into vertices that
 * each have one position, normal and texture coordinate, with missing normals worked out from the
 * faces. The mesh builders keep positions, normals and uvs the same length, so one index serves
 * all three, and wind triangles clockwise as seen from outside in left-handed space.
 */
#include "platform/engine/render_mesh.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <tuple>

namespace vesk {
namespace {

constexpr float kPi = 3.14159265358979f;

// Adds a triangle wound clockwise as seen from the side `outward` points to.
// In this left-handed space that means cross(b - a, c - a) points outward.
void AddTriangleFacing(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vec3& outward) {
    Vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // Callers may pass corners in either order; only the side given by `outward` counts. A
    // triangle without area has a zero n and keeps its order.
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

std::uint32_t AddVertex(Mesh& m, const Vec3& p, const Vec3& n, const Vec2& uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    // The index has to be taken after the push, so it names the vertex just added.
    return static_cast<std::uint32_t>(m.positions.size() - 1);
}

// A flat rectangle around `center` facing `normal`; `up` is the picture's up.
void AddFace(Mesh& m, const Vec3& center, const Vec3& normal, const Vec3& up, float halfWidth, float halfHeight) {
    // `normal` and `up` must be perpendicular unit vectors, or the face changes size. For the
    // quad, normal (0, 0, -1) and up (0, 1, 0) give right (1, 0, 0).
    Vec3 right = glm::cross(up, -normal);  // the viewer's right, looking at the face
    Vec3 r = right * halfWidth, u = up * halfHeight;
    auto bl = AddVertex(m, center - r - u, normal, {0, 0});
    auto tl = AddVertex(m, center - r + u, normal, {0, 1});
    auto tr = AddVertex(m, center + r + u, normal, {1, 1});
    auto br = AddVertex(m, center + r - u, normal, {1, 0});
    AddTriangleFacing(m, bl, tl, tr, normal);
    AddTriangleFacing(m, bl, tr, br, normal);
}

Mesh MakeBox() {
    Mesh m;
    // Pairs of face normal and picture up. Each face gets four vertices of its own, 24 in all,
    // because a shared corner could hold only one normal and the edges would look rounded.
    const std::array<std::pair<Vec3, Vec3>, 6> faces{{
        {{1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, {0, 1, 0}},
        {{0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, -1}},
    }};
    for (auto& [n, up] : faces) AddFace(m, n * 0.5f, n, up, 0.5f, 0.5f);
    return m;
}

// A sphere of diameter 1, made of rows from the north pole (r = 0) to the south. Each row repeats
// its first position at the end, so that u can be 1 there and 0 at the start; without it the
// texture would run backwards across the last segment. The defaults give 33 x 17 = 561 vertices.
Mesh MakeSphere(int segments = 32, int rings = 16) {
    Mesh m;
    for (int r = 0; r <= rings; ++r) {
        float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            AddVertex(m, n * 0.5f, n,
                      {static_cast<float>(s) / static_cast<float>(segments),
                       1 - static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    // Rows are segments + 1 vertices long: with 32 segments, at(1, 0) is 33.
    auto at = [&](int r, int s) { return static_cast<std::uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            std::uint32_t a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            // The sphere is centred on the origin, so the mean of the four corners already points
            // outward.
            Vec3 out = glm::normalize(m.positions[a] + m.positions[b] + m.positions[c] + m.positions[d]);
            if (r != 0) AddTriangleFacing(m, a, b, c, out);  // the pole rows have one real triangle each
            if (r != rings - 1) AddTriangleFacing(m, a, c, d, out);
        }
    }
    return m;
}

// A cylinder of diameter 1 and height 2, from y = -1 to y = 1. The rim vertices are made again for
// the caps, since side and cap need different normals.
Mesh MakeCylinder(int segments = 32) {
    Mesh m;
    // Side, with smooth normals.
    for (int s = 0; s <= segments; ++s) {
        float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        Vec3 n{std::cos(phi), 0, std::sin(phi)};
        float u = static_cast<float>(s) / static_cast<float>(segments);
        AddVertex(m, n * 0.5f + Vec3(0, -1, 0), n, {u, 0});
        AddVertex(m, n * 0.5f + Vec3(0, 1, 0), n, {u, 1});
    }
    for (int s = 0; s < segments; ++s) {
        // The side's vertices alternate bottom and top, so column s starts at 2s. For s = 31 the
        // next column is 64 and 65, the repeated seam.
        auto b0 = static_cast<std::uint32_t>(2 * s), t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        // Half a segment further on: the direction the middle of this strip faces.
        float phi = 2 * kPi * (static_cast<float>(s) + 0.5f) / static_cast<float>(segments);
        Vec3 out{std::cos(phi), 0, std::sin(phi)};
        AddTriangleFacing(m, b0, t0, t1, out);
        AddTriangleFacing(m, b0, t1, b1, out);
    }
    // Caps, with flat normals.
    for (float y : {1.0f, -1.0f}) {
        Vec3 n{0, y, 0};
        auto centre = AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
        // The rim follows the centre vertex directly, so this index must be read before the loop
        // adds to the list.
        auto first = static_cast<std::uint32_t>(m.positions.size());
        for (int s = 0; s <= segments; ++s) {
            float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vec2 c{std::cos(phi), std::sin(phi)};
            AddVertex(m, {c.x * 0.5f, y, c.y * 0.5f}, n, c * 0.5f + Vec2(0.5f));
        }
        for (int s = 0; s < segments; ++s)
            AddTriangleFacing(m, centre, first + static_cast<std::uint32_t>(s),
                              first + static_cast<std::uint32_t>(s) + 1, n);
    }
    return m;
}

Mesh MakePrimitive(PrimitiveType type) {
    Mesh m;
    switch (type) {
        case PrimitiveType::Box:
            m = MakeBox();
            break;
        case PrimitiveType::Sphere:
            m = MakeSphere();
            break;
        case PrimitiveType::Cylinder:
            m = MakeCylinder();
            break;
        case PrimitiveType::Plane:
            // Half sizes: the plane is 10 x 10 facing +Y, the quad below 1 x 1 facing -Z.
            AddFace(m, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 5, 5);
            break;
        case PrimitiveType::Quad:
            AddFace(m, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0.5f, 0.5f);
            break;
    }
    m.name = PrimitiveName(type);
    m.revision = 1;
    return m;
}

// --- OBJ ---

std::string_view NextToken(std::string_view& line) {
    // A carriage return counts as a blank, so lines ending in CR LF read like the others. An empty
    // token means the line is used up.
    std::size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) {
        line = {};
        return {};
    }
    std::size_t e = line.find_first_of(" \t\r", b);
    if (e == std::string_view::npos) e = line.size();
    std::string_view tok = line.substr(b, e - b);
    line.remove_prefix(e);
    return tok;
}

bool ParseFloat(std::string_view s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole token has to be a finite number: "1.5x", "inf" and an empty token are all refused.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// A 1-based (or negative, from the end) OBJ index into a list of `count`; -1 if absent or bad.
long ResolveIndex(std::string_view s, std::size_t count, bool& bad) {
    // An empty part, as between the slashes of "7//5", is absent and not an error.
    if (s.empty()) return -1;
    long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v == 0) {
        bad = true;
        return -1;
    }
    // With 8 entries, "1" gives 0, "-1" gives 7, and "9" or "-9" sets bad. Callers must test bad
    // before using the result.
    long idx = v > 0 ? v - 1 : static_cast<long>(count) + v;
    if (idx < 0 || idx >= static_cast<long>(count)) bad = true;
    return idx;
}

}  // namespace

// Checks what a reader of the mesh relies on: whole triangles, indices within range, and normals
// and uvs that are either left out or one per position. A mesh with no triangles passes.
bool Mesh::Valid() const {
    if (indices.size() % 3 != 0) return false;
    if (!normals.empty() && normals.size() != positions.size()) return false;
    if (!uvs.empty() && uvs.size() != positions.size()) return false;
    for (auto i : indices)
        if (i >= positions.size()) return false;
    return true;
}

const char* PrimitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Box:
            return "Box";
        case PrimitiveType::Sphere:
            return "Sphere";
        case PrimitiveType::Cylinder:
            return "Cylinder";
        case PrimitiveType::Plane:
            return "Plane";
        case PrimitiveType::Quad:
            return "Quad";
    }
    return "?";
}

MeshPtr PrimitiveMesh(PrimitiveType type) {
    static std::mutex mutex;
    static std::map<PrimitiveType, MeshPtr> cache;
    // Held while the mesh is built, so threads asking for the same type at once get one shared
    // mesh. The cache keeps its entries until the process ends.
    std::lock_guard lock(mutex);
    auto& slot = cache[type];
    if (!slot) slot = std::make_shared<const Mesh>(MakePrimitive(type));
    return slot;
}

// Works in two stages: the lines are read into lists and triangles of list indices, then each
// distinct corner becomes one mesh vertex. The first bad line ends the parse with its number and
// no mesh. Lines of any kind other than v, vn, vt and f are skipped.
MeshLoadResult ParseObjMesh(std::string_view text, const MeshLimits& limits) {
    struct Corner {
        long p, t, n;  // indices into the lists below; -1: absent
    };
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> tex;
    std::vector<std::array<Corner, 3>> triangles;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        return MeshLoadResult{nullptr, "line " + std::to_string(lineNo) + ": " + why};
    };
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        // On a last line without a newline nl is npos, and substr takes all that remains.
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineNo;
        std::string_view kind = NextToken(line);
        if (kind == "v" || kind == "vn" || kind == "vt") {
            float c[3] = {0, 0, 0};
            int need = kind == "vt" ? 2 : 3;
            // Numbers beyond the needed ones, such as a fourth after v, are not read.
            for (int i = 0; i < need; ++i)
                if (!ParseFloat(NextToken(line), c[i])) return fail("bad number");
            // One limit on the three lists together bounds memory while reading; the finished mesh
            // is held to maxVertices separately below.
            if (pos.size() + nrm.size() + tex.size() >= 3 * limits.maxVertices) return fail("too many vertices");
            if (kind == "v")
                pos.push_back({-c[0], c[1], c[2]});  // mirror X: right- to left-handed
            else if (kind == "vn")
                nrm.push_back({-c[0], c[1], c[2]});
            else
                tex.push_back({c[0], c[1]});
        } else if (kind == "f") {
            std::vector<Corner> face;
            for (std::string_view tok = NextToken(line); !tok.empty(); tok = NextToken(line)) {
                // Splits "position/texture/normal": "7/2/5" becomes 6, 1, 4; "7//5" becomes 6, -1,
                // 4; a plain "7" leaves n at 1, with texture and normal absent. Indices resolve
                // against the lists as read so far, so a face can only name entries above it.
                std::string_view parts[3];
                int n = 0;
                for (std::size_t start = 0; n < 3;) {
                    std::size_t slash = tok.find('/', start);
                    parts[n++] =
                        tok.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
                    if (slash == std::string_view::npos) break;
                    start = slash + 1;
                }
                bool bad = false;
                Corner c{ResolveIndex(parts[0], pos.size(), bad), n > 1 ? ResolveIndex(parts[1], tex.size(), bad) : -1,
                         n > 2 ? ResolveIndex(parts[2], nrm.size(), bad) : -1};
                // Only the position is required; the other two may be absent.
                if (bad || c.p < 0) return fail("bad face index");
                face.push_back(c);
                if (face.size() > 256) return fail("face with too many corners");
            }
            if (face.size() < 3) return fail("face with fewer than three corners");
            // Cuts the face into a fan around its first corner: four corners 0 1 2 3 give (0, 2,
            // 1) and (0, 3, 2).
            for (std::size_t i = 1; i + 1 < face.size(); ++i) {
                if (triangles.size() >= limits.maxTriangles) return fail("too many triangles");
                // Mirroring X turns the winding over; swapping two corners turns it back.
                triangles.push_back({face[0], face[i + 1], face[i]});
            }
        }
    }
    if (triangles.empty()) return {nullptr, "no faces"};

    // Corners without a normal get the average of the faces around their
    // position that meet at less than 60 degrees: smooth curves, sharp edges.
    std::vector<Vec3> faceNormals(triangles.size());
    // For each position, the triangles that touch it.
    std::vector<std::vector<std::uint32_t>> around(pos.size());
    for (std::size_t f = 0; f < triangles.size(); ++f) {
        const auto& t = triangles[f];
        Vec3 a = pos[static_cast<std::size_t>(t[0].p)], b = pos[static_cast<std::size_t>(t[1].p)],
             c = pos[static_cast<std::size_t>(t[2].p)];
        faceNormals[f] = glm::cross(b - a, c - a);  // length: twice the area, a weight
        for (const Corner& k : t) {
            auto& list = around[static_cast<std::size_t>(k.p)];
            // Triangles are visited in rising order, so checking the last entry is enough to list
            // one only once, even if two of its corners share a position.
            if (list.empty() || list.back() != f) list.push_back(static_cast<std::uint32_t>(f));
        }
    }
    constexpr float kCosSmooth = 0.5f;       // cos 60 degrees
    constexpr std::size_t kMaxValence = 64;  // beyond this a corner takes its own face's normal
    auto mesh = std::make_shared<Mesh>();
    // Corners equal in all four parts of the key share a vertex. The group keeps apart corners at
    // one position whose normals differ, as along a sharp edge.
    std::map<std::tuple<long, long, long, std::uint32_t>, std::uint32_t> vertices;
    for (std::size_t f = 0; f < triangles.size(); ++f) {
        const Vec3 fn = faceNormals[f];
        // A triangle without area has no direction to normalise; straight up stands in, which
        // avoids NaN normals.
        const Vec3 fnUnit = glm::length(fn) > 1e-20f ? glm::normalize(fn) : Vec3(0, 1, 0);
        for (const Corner& k : triangles[f]) {
            Vec3 normal;
            std::uint32_t group = 0;  // which smoothing group the corner's normal came from
            if (k.n >= 0) {
                normal = nrm[static_cast<std::size_t>(k.n)];
            } else {
                const auto& list = around[static_cast<std::size_t>(k.p)];
                Vec3 sum(0);
                // The + 1 leaves 0 for corners that bring their own normal.
                group = static_cast<std::uint32_t>(f) + 1;
                // Every corner here looks at all its neighbours, so the cost grows with the square
                // of their number. Past the limit sum stays zero and the face's own normal is
                // taken below.
                if (list.size() <= kMaxValence) {
                    for (auto g : list) {
                        Vec3 other = faceNormals[g];
                        float len = glm::length(other);
                        // Faces meeting at 45 degrees give 0.707 and blend; a cube's faces give 0
                        // and stay flat. The list includes this face itself.
                        if (len < 1e-20f || glm::dot(other / len, fnUnit) < kCosSmooth) continue;
                        sum += other;
                        // If faces 2 and 4 blend with each other alone, both get group 3.
                        group = std::min(group, g + 1);  // corners of one smooth fan share a vertex
                    }
                }
                normal = glm::length(sum) > 1e-20f ? glm::normalize(sum) : fnUnit;
            }
            auto key = std::make_tuple(k.p, k.t, k.n, group);
            auto it = vertices.find(key);
            if (it == vertices.end()) {
                // Vertices can outnumber the positions read: a cube's 8 positions without normals
                // become 24 vertices.
                if (mesh->positions.size() >= limits.maxVertices) return {nullptr, "too many vertices"};
                mesh->positions.push_back(pos[static_cast<std::size_t>(k.p)]);
                // A corner without a texture coordinate still adds one, or uvs would fall out of
                // step with positions.
                mesh->uvs.push_back(k.t >= 0 ? tex[static_cast<std::size_t>(k.t)] : Vec2(0));
                mesh->normals.push_back(normal);
                it = vertices.emplace(key, static_cast<std::uint32_t>(mesh->positions.size() - 1)).first;
            }
            mesh->indices.push_back(it->second);
        }
    }
    mesh->revision = 1;
    return {mesh, {}};
}

MeshLoadResult LoadObjMesh(const std::string& path, const MeshLimits& limits) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {nullptr, "cannot open " + path};
    in.seekg(0, std::ios::end);
    auto size = static_cast<std::streamoff>(in.tellg());
    // The size is tested before memory is set aside for it. tellg reports failure as -1, which
    // must be caught before the cast makes it a huge number.
    if (size < 0 || static_cast<std::size_t>(size) > limits.maxFileBytes) return {nullptr, path + " is too large"};
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), size);
    auto result = ParseObjMesh(text, limits);
    if (result.mesh) {
        // The name is set on a copy, which then replaces the parsed mesh.
        auto named = std::make_shared<Mesh>(*result.mesh);
        named->name = path;
        result.mesh = named;
    } else {
        result.error = path + ": " + result.error;
    }
    return result;
}

// --- polygon triangulation ---

namespace {
// Twice the signed area of a, b, c: positive when they turn counter-clockwise. (0, 0), (1, 0), (0,
// 1) gives 1.
float Cross2(Vec2 a, Vec2 b, Vec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Counter-clockwise triangle; points on an edge count as inside.
    return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}
}  // namespace

// Returns triples of indices into `points`, wound counter-clockwise whichever way the outline
// runs, except where a long outline is fanned as it stands. A simple outline of n corners without
// flat ones gives n - 2 triangles; fewer than three points, or an outline without area, gives
// none.
std::vector<std::uint32_t> TriangulatePolygon(const std::vector<Vec2>& points) {
    std::vector<std::uint32_t> out;
    const std::size_t n = points.size();
    if (n < 3) return out;
    double area2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % n];
        // Sums to twice the signed area, in double so that small outlines far from the origin keep
        // their precision. A counter-clockwise unit square gives 2.
        area2 += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    if (std::abs(area2) < 1e-12) return out;
    std::vector<std::uint32_t> ring(n);
    for (std::size_t i = 0; i < n; ++i) ring[i] = static_cast<std::uint32_t>(area2 > 0 ? i : n - 1 - i);  // make it CCW
    // Ear clipping is quadratic; very long outlines (never seen for planes) are fanned instead.
    if (n > 512) {
        for (std::size_t i = 1; i + 1 < n; ++i) out.insert(out.end(), {ring[0], ring[i], ring[i + 1]});
        return out;
    }
    // Each pass takes exactly one corner out of the ring, so the loop ends after n - 3 passes.
    while (ring.size() > 3) {
        const std::size_t m = ring.size();
        bool clipped = false;
        for (std::size_t i = 0; i < m; ++i) {
            // Adding m before subtracting keeps the unsigned index from wrapping below zero: for i
            // = 0 and m = 5 the previous corner is ring[4].
            std::uint32_t ia = ring[(i + m - 1) % m], ib = ring[i], ic = ring[(i + 1) % m];
            Vec2 a = points[ia], b = points[ib], c = points[ic];
            if (Cross2(a, b, c) <= 0) continue;  // reflex or flat corner
            bool empty = true;
            // The corner can be cut off only if no other corner left in the ring lies inside its
            // triangle; otherwise the triangle would cover ground outside the outline.
            for (std::size_t j = 0; j < m && empty; ++j) {
                std::uint32_t k = ring[j];
                if (k == ia || k == ib || k == ic) continue;
                // InTriangle counts edges as inside, so a repeated point would otherwise block the
                // very corner it coincides with.
                if (points[k] == a || points[k] == b || points[k] == c) continue;
                if (InTriangle(points[k], a, b, c)) empty = false;
            }
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            // Cutting off ib joins its neighbours directly. Positions in the ring have shifted, so
            // the scan starts again from the front.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Self-intersecting or degenerate outline: drop a corner so the loop ends.
            ring.erase(ring.begin());
        }
    }
    // The last three corners may be flat, or turned the wrong way after a dropped corner; they add
    // no triangle then.
    if (Cross2(points[ring[0]], points[ring[1]], points[ring[2]]) > 0)
        out.insert(out.end(), {ring[0], ring[1], ring[2]});
    return out;
}

}  // namespace vesk
