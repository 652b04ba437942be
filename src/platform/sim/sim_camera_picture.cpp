/*
 * Draws the simulated camera's view by casting one ray per pixel against the sky, the haze and a
 * list of flat outlines. Prepare turns the view and planes into a Setup that is only read
 * afterwards; bands of rows are handed out through PictureJob's counters, to pool threads too when
 * the picture is large. DrawBands sends each row through ShadeRow, which uses the AVX2 path for
 * whole groups of eight pixels and ShadePixel for what is left. RenderSimCameraPictureReference
 * does the same arithmetic with none of this, so a change to the shading has to be made in
 * ShadePixel, ShadeRowAvx2 and the reference alike.
 */
#include "platform/sim/sim_camera_picture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/engine/worker_pool.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VESK_PICTURE_AVX2 1
#endif

namespace vesk {
namespace {

constexpr float kMaxRayDistance = 100;  // metres: farther planes are not seen
const Vec3 kSkyLow(0.75f, 0.85f, 0.95f), kSkyHigh(0.35f, 0.55f, 0.85f), kHaze(0.35f, 0.33f, 0.30f);

// Sides below 1 are raised to 1, so callers have to go on with the image's own width and height.
// The casts come before the products so that the byte count is not worked out in int.
Image BlankImage(int width, int height) {
    Image img;
    img.width = std::max(1, width);
    img.height = std::max(1, height);
    img.rgba.resize(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4);
    return img;
}

// Clamps, then cuts the fraction off rather than rounding: 0.5 gives 127.5 and is stored as 127.
// The AVX2 path truncates as well, which keeps the bytes equal.
void Put(std::uint8_t* out, const Vec3& c) {
    out[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255);
    out[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255);
    out[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255);
    out[3] = 255;
}

// One edge of an outline as the even-odd test reads it: a is the edge's
// point i, b the one before it.
struct Edge {
    float ax, ay, by;
    float dx, dy;  // b.x - a.x, b.y - a.y
};

// What every ray shares with one plane.
struct PlaneSetup {
    Vec3 normal;
    float k = 0;  // dot(plane position - camera position, normal): t = k / dot(ray, normal)
    Vec3 position;
    Quat inverse;  // of the plane's rotation
    Vec3 colour;
    const std::vector<Vec2>* polygon = nullptr;
    std::vector<Edge> edges;
};

// Filled by Prepare before any thread starts and only read from then on, which is why the bands
// can share it without a lock.
struct Setup {
    int width = 1, height = 1;
    float th = 0, tv = 0;  // half the view's extent at distance 1, across and up
    Pose camera;
    std::vector<PlaneSetup> planes;
    std::vector<float> columnX;  // nx * th of every column, the same in every row
};

// Takes out of the pixel loop what depends only on the view, a plane or a column. Each value keeps
// the operation order of the reference, since regrouping a product could change the last bit and
// with it a pixel.
Setup Prepare(const SimPictureView& view, std::span<const SimPicturePlane> planes, int width, int height) {
    Setup s;
    s.width = width;
    s.height = height;
    // Half the angle gives half the extent: 60 degrees make tv = tan(30) = 0.577, and at 640 x 480
    // th is 0.577 * 640 / 480 = 0.770.
    s.tv = std::tan(view.fieldOfView * 0.5f * kDegToRad);
    s.th = s.tv * static_cast<float>(width) / static_cast<float>(height);
    s.camera = view.camera;
    for (const SimPicturePlane& p : planes) {
        PlaneSetup q;
        q.normal = p.pose.up();
        // With the camera 1.5 m above a level floor k is -1.5: a ray straight down has dot(ray,
        // normal) = -1 and meets it at t = 1.5; a rising ray with a dot of 0.5 gets t = -3, behind
        // the camera, and is refused.
        q.k = glm::dot(p.pose.position - view.camera.position, q.normal);
        q.position = p.pose.position;
        q.inverse = glm::inverse(p.pose.rotation);
        q.colour = p.colour;
        q.polygon = p.polygon;
        const std::vector<Vec2>& poly = *p.polygon;
        for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
            q.edges.push_back({poly[i].x, poly[i].y, poly[j].y, poly[j].x - poly[i].x, poly[j].y - poly[i].y});
        s.planes.push_back(std::move(q));
    }
    s.columnX.resize(static_cast<std::size_t>(width) + 8);
    for (int x = 0; x < width; ++x) {
        const float nx = 2 * (static_cast<float>(x) + 0.5f) / static_cast<float>(width) - 1;
        s.columnX[static_cast<std::size_t>(x)] = nx * s.th;
    }
    return s;
}

// One pixel, as the reference computes it, with the per-plane values taken
// from the setup.
void ShadePixel(const Setup& s, int x, float ny, std::uint8_t* out) {
    const float nx = 2 * (static_cast<float>(x) + 0.5f) / static_cast<float>(s.width) - 1;
    const Vec3 dir = glm::normalize(s.camera.rotation * Vec3(nx * s.th, ny * s.tv, 1));
    // dir has length 1, so above the horizon dir.y runs from 0 to 1 straight up and serves
    // directly as the blend weight.
    Vec3 c = dir.y > 0 ? glm::mix(kSkyLow, kSkyHigh, dir.y) : kHaze;
    float best = kMaxRayDistance;
    for (const PlaneSetup& p : s.planes) {
        const float denom = glm::dot(dir, p.normal);
        if (std::abs(denom) < 1e-6f) continue;
        const float t = p.k / denom;
        // best only ever shrinks, so the nearest plane wins whatever the order. With two at the
        // same distance the earlier one stays, because an equal t is refused.
        if (t <= 0 || t >= best) continue;
        const Vec3 local = p.inverse * (s.camera.position + dir * t - p.position);
        if (!InsideSimPolygon(*p.polygon, {local.x, local.z})) continue;
        best = t;
        // Floor, not a plain cast, keeps the cells either side of 0 apart: local x 0.3 and z 0.1
        // give 1 + 0, odd and full colour, while x 0.3 and z -0.1 give 1 - 1, even and 0.82.
        const bool odd =
            (static_cast<int>(std::floor(local.x / 0.25f)) + static_cast<int>(std::floor(local.z / 0.25f))) & 1;
        c = p.colour * (odd ? 1.0f : 0.82f) / (1 + 0.04f * t);
    }
    Put(out, c);
}

// The 0.5 aims at the pixel's centre, and row 0 is the top: with height 4 the rows get 0.75, 0.25,
// -0.25 and -0.75.
float RowNy(int y, int height) {
    return 1 - 2 * (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
}

#ifdef VESK_PICTURE_AVX2
// A row's rays between the passes: direction, nearest hit so far and where
// on its plane it lies.
struct RowScratch {
    explicit RowScratch(int width) {
        for (auto* v : {&dx, &dy, &dz, &best, &lx, &lz}) v->resize(static_cast<std::size_t>(width));
        plane.resize(static_cast<std::size_t>(width));
    }
    // best and plane are reset for each row; lx and lz are not, and hold values of this row only
    // where plane is not -1.
    std::vector<float> dx, dy, dz, best, lx, lz;
    std::vector<std::int32_t> plane;
};

// Eight pixels of a row at a time: the same operations as ShadePixel, in
// the same order, lane by lane (no fused multiply-add: each product is
// rounded before it is added, as in the scalar code). One pass makes the
// rays, one meets them with each plane in turn, one colours them; the
// groups of a pass do not wait for one another, so the processor overlaps
// their divisions. Returns the number of pixels done; the rest of the row
// is ShadePixel's.
__attribute__((target("avx2"))) int ShadeRowAvx2(const Setup& s, int y, std::uint8_t* row, RowScratch& w) {
    // Rounded down to a multiple of 8: a width of 100 gives 96 and leaves 4 pixels to ShadePixel.
    const int done = s.width / 8 * 8;
    const float ny = RowNy(y, s.height);
    const float vy = ny * s.tv;
    const Quat& q = s.camera.rotation;
    const __m256 one = _mm256_set1_ps(1), two = _mm256_set1_ps(2), zero = _mm256_setzero_ps();

    {  // rays: uv = cross(q.xyz, v), uuv = cross(q.xyz, uv), r = v + (uv * w + uuv) * 2, normalised
        const __m256 qx = _mm256_set1_ps(q.x), qy = _mm256_set1_ps(q.y), qz = _mm256_set1_ps(q.z),
                     qw = _mm256_set1_ps(q.w);
        // The parts that depend on the row alone.
        const __m256 uvx = _mm256_set1_ps(q.y * 1.0f - vy * q.z), qxVy = _mm256_set1_ps(q.x * vy),
                     vVy = _mm256_set1_ps(vy);
        for (int x = 0; x < done; x += 8) {
            const __m256 vx = _mm256_loadu_ps(s.columnX.data() + x);
            const __m256 uvy = _mm256_sub_ps(_mm256_mul_ps(qz, vx), _mm256_mul_ps(one, qx));
            const __m256 uvz = _mm256_sub_ps(qxVy, _mm256_mul_ps(vx, qy));
            const __m256 uuvx = _mm256_sub_ps(_mm256_mul_ps(qy, uvz), _mm256_mul_ps(uvy, qz));
            const __m256 uuvy = _mm256_sub_ps(_mm256_mul_ps(qz, uvx), _mm256_mul_ps(uvz, qx));
            const __m256 uuvz = _mm256_sub_ps(_mm256_mul_ps(qx, uvy), _mm256_mul_ps(uvx, qy));
            const __m256 rx = _mm256_add_ps(vx, _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(uvx, qw), uuvx), two));
            const __m256 ry = _mm256_add_ps(vVy, _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(uvy, qw), uuvy), two));
            const __m256 rz = _mm256_add_ps(one, _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(uvz, qw), uuvz), two));
            const __m256 len2 =
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(rx, rx), _mm256_mul_ps(ry, ry)), _mm256_mul_ps(rz, rz));
            // Reciprocal first, then three products, as glm::normalize does it; dividing each
            // component by the length could round differently.
            const __m256 inv = _mm256_div_ps(one, _mm256_sqrt_ps(len2));
            _mm256_storeu_ps(w.dx.data() + x, _mm256_mul_ps(rx, inv));
            _mm256_storeu_ps(w.dy.data() + x, _mm256_mul_ps(ry, inv));
            _mm256_storeu_ps(w.dz.data() + x, _mm256_mul_ps(rz, inv));
            _mm256_storeu_ps(w.best.data() + x, _mm256_set1_ps(kMaxRayDistance));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(w.plane.data() + x), _mm256_set1_epi32(-1));
        }
    }

    // Each plane in turn, as the scalar loop takes them, against every ray.
    const __m256 signMask = _mm256_set1_ps(-0.0f), epsilon = _mm256_set1_ps(1e-6f);
    const __m256 camX = _mm256_set1_ps(s.camera.position.x), camY = _mm256_set1_ps(s.camera.position.y),
                 camZ = _mm256_set1_ps(s.camera.position.z);
    for (std::size_t pi = 0; pi < s.planes.size(); ++pi) {
        const PlaneSetup& p = s.planes[pi];
        const __m256 nX = _mm256_set1_ps(p.normal.x), nY = _mm256_set1_ps(p.normal.y), nZ = _mm256_set1_ps(p.normal.z);
        const __m256 k = _mm256_set1_ps(p.k);
        const __m256 pX = _mm256_set1_ps(p.position.x), pY = _mm256_set1_ps(p.position.y),
                     pZ = _mm256_set1_ps(p.position.z);
        const __m256 ix = _mm256_set1_ps(p.inverse.x), iy = _mm256_set1_ps(p.inverse.y),
                     iz = _mm256_set1_ps(p.inverse.z), iw = _mm256_set1_ps(p.inverse.w);
        // The index's bits are kept as they are, not converted to float, so that blendv can move
        // them below and the colour pass can compare them as integers.
        const __m256 index = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(pi)));
        for (int x = 0; x < done; x += 8) {
            const __m256 dx = _mm256_loadu_ps(w.dx.data() + x), dy = _mm256_loadu_ps(w.dy.data() + x),
                         dz = _mm256_loadu_ps(w.dz.data() + x), best = _mm256_loadu_ps(w.best.data() + x);
            const __m256 denom =
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, nX), _mm256_mul_ps(dy, nY)), _mm256_mul_ps(dz, nZ));
            __m256 ok = _mm256_cmp_ps(_mm256_andnot_ps(signMask, denom), epsilon, _CMP_GE_OQ);
            // Divides in lanes with a denominator near 0 as well; the infinity or NaN this can
            // give never gets through, as ok is already false there.
            const __m256 t = _mm256_div_ps(k, denom);
            ok = _mm256_and_ps(ok,
                               _mm256_and_ps(_mm256_cmp_ps(t, zero, _CMP_GT_OQ), _mm256_cmp_ps(t, best, _CMP_LT_OQ)));
            if (_mm256_movemask_ps(ok) == 0) continue;  // no ray of the eight meets it in front, nearer
            // The hit point in the plane's frame: inverse * (camera + dir * t - position).
            const __m256 hx = _mm256_sub_ps(_mm256_add_ps(camX, _mm256_mul_ps(dx, t)), pX);
            const __m256 hy = _mm256_sub_ps(_mm256_add_ps(camY, _mm256_mul_ps(dy, t)), pY);
            const __m256 hz = _mm256_sub_ps(_mm256_add_ps(camZ, _mm256_mul_ps(dz, t)), pZ);
            const __m256 wx = _mm256_sub_ps(_mm256_mul_ps(iy, hz), _mm256_mul_ps(hy, iz));
            const __m256 wy = _mm256_sub_ps(_mm256_mul_ps(iz, hx), _mm256_mul_ps(hz, ix));
            const __m256 wz = _mm256_sub_ps(_mm256_mul_ps(ix, hy), _mm256_mul_ps(hx, iy));
            const __m256 wwx = _mm256_sub_ps(_mm256_mul_ps(iy, wz), _mm256_mul_ps(wy, iz));
            const __m256 wwz = _mm256_sub_ps(_mm256_mul_ps(ix, wy), _mm256_mul_ps(wx, iy));
            const __m256 lx = _mm256_add_ps(hx, _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(wx, iw), wwx), two));
            const __m256 lz = _mm256_add_ps(hz, _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(wz, iw), wwz), two));
            // Even-odd test of (lx, lz) against the outline.
            __m256 inside = zero;
            for (const Edge& e : p.edges) {
                const __m256 ay = _mm256_set1_ps(e.ay);
                const __m256 straddles =
                    _mm256_and_ps(ok, _mm256_xor_ps(_mm256_cmp_ps(ay, lz, _CMP_GT_OQ),
                                                    _mm256_cmp_ps(_mm256_set1_ps(e.by), lz, _CMP_GT_OQ)));
                if (_mm256_movemask_ps(straddles) == 0) continue;
                // A level edge never gets here: with ay equal to by no lane straddles it, so the
                // divisor is not 0.
                const __m256 cross = _mm256_add_ps(
                    _mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(e.dx), _mm256_sub_ps(lz, ay)), _mm256_set1_ps(e.dy)),
                    _mm256_set1_ps(e.ax));
                inside = _mm256_xor_ps(inside, _mm256_and_ps(straddles, _mm256_cmp_ps(lx, cross, _CMP_LT_OQ)));
            }
            ok = _mm256_and_ps(ok, inside);
            if (_mm256_movemask_ps(ok) == 0) continue;
            _mm256_storeu_ps(w.best.data() + x, _mm256_blendv_ps(best, t, ok));
            _mm256_storeu_ps(w.lx.data() + x, _mm256_blendv_ps(_mm256_loadu_ps(w.lx.data() + x), lx, ok));
            _mm256_storeu_ps(w.lz.data() + x, _mm256_blendv_ps(_mm256_loadu_ps(w.lz.data() + x), lz, ok));
            float* plane = reinterpret_cast<float*>(w.plane.data() + x);
            _mm256_storeu_ps(plane, _mm256_blendv_ps(_mm256_loadu_ps(plane), index, ok));
        }
    }

    // Colours: sky above, ground haze below the horizon; a plane where one was met.
    const __m256 scale = _mm256_set1_ps(255);
    for (int x = 0; x < done; x += 8) {
        const __m256 dy = _mm256_loadu_ps(w.dy.data() + x);
        const __m256i plane = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.plane.data() + x));
        const __m256 up = _mm256_cmp_ps(dy, zero, _CMP_GT_OQ);
        const __m256 down = _mm256_sub_ps(one, dy);
        __m256 c[3];
        for (int k = 0; k < 3; ++k) {
            const __m256 sky = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(kSkyLow[k]), down),
                                             _mm256_mul_ps(_mm256_set1_ps(kSkyHigh[k]), dy));
            c[k] = _mm256_blendv_ps(_mm256_set1_ps(kHaze[k]), sky, up);
        }
        const __m256 hit = _mm256_castsi256_ps(_mm256_cmpgt_epi32(plane, _mm256_set1_epi32(-1)));
        if (_mm256_movemask_ps(hit) != 0) {
            // Times 4 gives exactly what the scalar division by 0.25 gives, both being powers of
            // two.
            const __m256i cells = _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_floor_ps(_mm256_mul_ps(
                                                       _mm256_loadu_ps(w.lx.data() + x), _mm256_set1_ps(4.0f)))),
                                                   _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_mul_ps(
                                                       _mm256_loadu_ps(w.lz.data() + x), _mm256_set1_ps(4.0f)))));
            const __m256 odd = _mm256_castsi256_ps(
                _mm256_cmpeq_epi32(_mm256_and_si256(cells, _mm256_set1_epi32(1)), _mm256_set1_epi32(1)));
            const __m256 shade = _mm256_blendv_ps(_mm256_set1_ps(0.82f), one, odd);
            const __m256 fade =
                _mm256_add_ps(one, _mm256_mul_ps(_mm256_set1_ps(0.04f), _mm256_loadu_ps(w.best.data() + x)));
            __m256 colour[3] = {zero, zero, zero};
            for (std::size_t pi = 0; pi < s.planes.size(); ++pi) {
                const __m256 mine =
                    _mm256_castsi256_ps(_mm256_cmpeq_epi32(plane, _mm256_set1_epi32(static_cast<int>(pi))));
                if (_mm256_movemask_ps(mine) == 0) continue;
                for (int k = 0; k < 3; ++k)
                    colour[k] = _mm256_blendv_ps(colour[k], _mm256_set1_ps(s.planes[pi].colour[k]), mine);
            }
            // The hit mask throws away what lanes without a plane worked out from old lx and lz
            // values.
            for (int k = 0; k < 3; ++k)
                c[k] = _mm256_blendv_ps(c[k], _mm256_div_ps(_mm256_mul_ps(colour[k], shade), fade), hit);
        }
        // Alpha fills the top byte, then red, green and blue go to bits 0, 8 and 16. On this
        // little-endian processor that is R, G, B, A in memory: (1, 0.5, 0) becomes 0xFF007FFF,
        // stored as FF 7F 00 FF.
        __m256i rgba = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        for (int k = 0; k < 3; ++k) {
            const __m256 v = _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(c[k], zero), one), scale);
            rgba = _mm256_or_si256(rgba, _mm256_slli_epi32(_mm256_cvttps_epi32(v), 8 * k));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + static_cast<std::size_t>(x) * 4), rgba);
    }
    return done;
}

// Must be true before ShadeRowAvx2 is called, whose instructions an older processor does not have.
// The static asks once, although every row checks.
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

// Counts the edges that a line from p towards larger x crosses; an odd count means inside. In the
// unit square p = (0.5, 0.5) crosses only the edge at x = 1, while p = (-1, 0.5) crosses both
// sides and is outside. An empty outline holds no point.
bool InsideSimPolygon(const std::vector<Vec2>& poly, Vec2 p) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        // An end level with p counts as not above it. A level edge therefore never passes the
        // first test, and the division by b.y - a.y cannot be by 0.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

namespace {

// Rows a band: small enough for the threads to even out, large enough that
// taking one is nothing against drawing it.
constexpr int kBandRows = 16;
// Below this many pixels the calling thread draws alone.
constexpr int kSharedPixels = 320 * 240;

// One picture being drawn: the bands are taken in turn by whoever is free.
// Helpers that come too late find none left; the caller returns only once
// every band taken has been drawn, so none writes into the picture after.
struct PictureJob {
    Setup setup;
    std::uint8_t* rgba = nullptr;
    bool bottomUp = false;
    int bands = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
};

// scratch must point to a RowScratch of the picture's width whenever HasAvx2 is true; otherwise it
// is not read and the loop below draws the row from pixel 0.
void ShadeRow(const Setup& s, int y, std::uint8_t* row, [[maybe_unused]] void* scratch) {
    int x = 0;
#ifdef VESK_PICTURE_AVX2
    if (HasAvx2()) x = ShadeRowAvx2(s, y, row, *static_cast<RowScratch*>(scratch));
#endif
    const float ny = RowNy(y, s.height);
    for (; x < s.width; ++x) ShadePixel(s, x, ny, row + static_cast<std::size_t>(x) * 4);
}

void DrawBands(PictureJob& job) {
    const Setup& s = job.setup;
#ifdef VESK_PICTURE_AVX2
    RowScratch scratch(HasAvx2() ? s.width : 0);
    void* rowScratch = &scratch;
#else
    void* rowScratch = nullptr;
#endif
    const std::size_t rowBytes = static_cast<std::size_t>(s.width) * 4;
    for (int band = job.next.fetch_add(1); band < job.bands; band = job.next.fetch_add(1)) {
        const int end = std::min(s.height, (band + 1) * kBandRows);
        for (int y = band * kBandRows; y < end; ++y) {
            // y goes on choosing the ray; only the place in memory is turned over, so bottomUp
            // puts y = 0 of a 240-row picture in row 239.
            const int at = job.bottomUp ? s.height - 1 - y : y;
            ShadeRow(s, y, job.rgba + static_cast<std::size_t>(at) * rowBytes, rowScratch);
        }
        // fetch_add returns the count before this band, so only the thread that finishes the last
        // one wakes the caller.
        if (job.done.fetch_add(1) + 1 == job.bands) job.done.notify_all();
    }
}

}  // namespace

void RenderSimCameraPictureInto(const SimPictureView& view, std::span<const SimPicturePlane> planes, int width,
                                int height, std::span<std::uint8_t> rgba, bool bottomUp, WorkerPool* helpers) {
    // Dividing the size instead of multiplying the sides cannot overflow. A 4 x 2 picture needs 32
    // bytes: 31 give 31 / 4 / 4 = 1, less than 2, and nothing is drawn.
    if (width < 1 || height < 1 || rgba.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height))
        return;
    // Shared with the helpers, since a posted task may start after this call has returned; it then
    // takes a number past the end and touches neither rgba nor an outline.
    auto job = std::make_shared<PictureJob>();
    job->setup = Prepare(view, planes, width, height);
    job->rgba = rgba.data();
    job->bottomUp = bottomUp;
    // Rounds up: 240 rows make 15 bands, 17 make 2, the second with a single row because DrawBands
    // stops at the height.
    job->bands = (height + kBandRows - 1) / kBandRows;
    if (helpers && width * height >= kSharedPixels) {
        for (int i = 0; i < helpers->threads(); ++i) helpers->Post([job] { DrawBands(*job); });
    }
    // The caller draws too, so the picture gets finished even when no pool thread picks up a task.
    DrawBands(*job);
    // wait returns at once if done has changed since it was read, so a band finished in between is
    // not missed; the loop goes round until all are in.
    for (int done = job->done.load(); done < job->bands; done = job->done.load()) job->done.wait(done);
}

Image RenderSimCameraPicture(const SimPictureView& view, std::span<const SimPicturePlane> planes, int width, int height,
                             WorkerPool* helpers) {
    Image img = BlankImage(width, height);
    RenderSimCameraPictureInto(view, planes, img.width, img.height, img.rgba, false, helpers);
    return img;
}

// Works everything out afresh for every pixel, without Setup, threads or lanes, to give the result
// the fast path is held to.
Image RenderSimCameraPictureReference(const SimPictureView& view, std::span<const SimPicturePlane> planes, int width,
                                      int height) {
    Image img = BlankImage(width, height);
    const float tv = std::tan(view.fieldOfView * 0.5f * kDegToRad);
    const float th = tv * static_cast<float>(img.width) / static_cast<float>(img.height);
    const Pose& camera = view.camera;
    std::size_t o = 0;
    for (int y = 0; y < img.height; ++y) {
        const float ny = 1 - 2 * (static_cast<float>(y) + 0.5f) / static_cast<float>(img.height);  // row 0 on top
        for (int x = 0; x < img.width; ++x) {
            const float nx = 2 * (static_cast<float>(x) + 0.5f) / static_cast<float>(img.width) - 1;
            Vec3 dir = glm::normalize(camera.rotation * Vec3(nx * th, ny * tv, 1));
            // Sky above, ground haze below the horizon.
            Vec3 c = dir.y > 0 ? glm::mix(kSkyLow, kSkyHigh, dir.y) : kHaze;
            float best = kMaxRayDistance;
            for (const SimPicturePlane& p : planes) {
                const Vec3 n = p.pose.up();
                const float denom = glm::dot(dir, n);
                if (std::abs(denom) < 1e-6f) continue;
                const float t = glm::dot(p.pose.position - camera.position, n) / denom;
                if (t <= 0 || t >= best) continue;
                const Vec3 local = p.pose.InverseTransformPoint(camera.position + dir * t);
                if (!InsideSimPolygon(*p.polygon, {local.x, local.z})) continue;
                best = t;
                const bool odd =
                    (static_cast<int>(std::floor(local.x / 0.25f)) + static_cast<int>(std::floor(local.z / 0.25f))) & 1;
                c = p.colour * (odd ? 1.0f : 0.82f) / (1 + 0.04f * t);
            }
            Put(img.rgba.data() + o, c);
            o += 4;
        }
    }
    return img;
}

}  // namespace vesk
