/*
 * Simulates an AR session in a described room. Tick advances the clock that session state is
 * derived from, and while the session tracks it lets planes gather viewing time and anchors gather
 * the directions they are seen from. Both rely on InView, so the pose set by SetCameraPose and the
 * aspect given to Tick decide what is found. Raycasts, anchor calls and image acquisition yield
 * nothing until tracking starts. Planes and feature points are built once in the constructor;
 * later only a plane's seen time and id change. Planes and anchors draw ids from one counter, so
 * an id names one or the other.
 */
#include "platform/sim/sim_ar_world.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/engine/event_bus.h"
#include "platform/sim/sim_camera_picture.h"

namespace vesk {
namespace {

constexpr double kCheckingSeconds = 0.1;  // CheckingAvailability before the session initialises
constexpr float kMaxRayDistance = 100;    // metres a raycast reaches
constexpr float kMaxSamplesPerAxis = 12;  // visibility samples of one plane, per axis
constexpr float kAnchorViewRange = 8;     // metres within which an anchor's view counts
constexpr float kMinViewDistance = 0.2f;

// The plane's frame: +Y the normal, +Z the world's up along the plane (world
// +Z for a horizontal plane), +X completing a left-handed frame.
Quat PlaneRotation(const Vec3& normal) {
    // The part of world up that lies in the plane becomes +Z. For a floor or ceiling that part is
    // almost zero and could not be normalised, so world +Z takes its place.
    Vec3 up{0, 1, 0};
    Vec3 along = up - normal * glm::dot(up, normal);
    if (glm::length(along) < 1e-3f) {
        Vec3 z{0, 0, 1};
        along = z - normal * glm::dot(z, normal);
    }
    return LookRotation(glm::normalize(along), normal);
}

// Expects a unit normal. Horizontal allows about 18 degrees of tilt (cos 18 is about 0.95),
// vertical only about 3 (sin 3 is about 0.05); a ramp with n.y = 0.9 is NotAxisAligned.
PlaneAlignment AlignmentOf(const Vec3& n) {
    if (n.y > 0.95f) return PlaneAlignment::HorizontalUp;
    if (n.y < -0.95f) return PlaneAlignment::HorizontalDown;
    if (std::abs(n.y) < 0.05f) return PlaneAlignment::Vertical;
    return PlaneAlignment::NotAxisAligned;
}

// One camera frame handed out as a CPU image: the view and the planes as
// they were when it was acquired, drawn when it is converted. The usual
// conversion (the whole image at its size) draws straight into the caller's
// buffer, with no picture of its own in between; any other draws the frame
// once and copies from it.
class SimCameraImage : public IARCameraImage {
public:
    SimCameraImage(SimPictureView view, const std::vector<SimPicturePlane>& planes, int width, int height,
                   double timestamp, WorkerPool* helpers)
        : view_(view), width_(width), height_(height), timestamp_(timestamp), helpers_(helpers) {
        // The incoming planes point at polygons owned by the world. The outlines are copied and
        // the pointers redirected to the copies, so the image doesn't depend on the world's
        // storage. The pointers are taken only after outlines_ is full, since growing the vector
        // would move its elements.
        outlines_.reserve(planes.size());
        for (const SimPicturePlane& p : planes) outlines_.push_back(*p.polygon);
        planes_ = planes;
        for (std::size_t i = 0; i < planes_.size(); ++i) planes_[i].polygon = &outlines_[i];
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    double timestamp() const override { return timestamp_; }

    bool ConvertToRgba(const CpuImageConversion& c, std::span<std::uint8_t> dst) const override {
        const std::optional<CpuImageRegion> r = ResolveCpuImageConversion(c, width_, height_, dst.size());
        if (!r) return false;
        // Mirroring in x rules out the direct path because the renderer can only flip rows;
        // mirrorY is passed on to it.
        if (r->x == 0 && r->y == 0 && r->inputWidth == width_ && r->inputHeight == height_ &&
            r->outputWidth == width_ && r->outputHeight == height_ && !c.mirrorX) {
            RenderSimCameraPictureInto(view_, planes_, width_, height_, dst, c.mirrorY, helpers_);
            return true;
        }
        // Drawn on the first conversion that needs it and kept, so further crops or scaled copies
        // of this image cost only the copy.
        if (!frame_)
            frame_ = std::make_unique<Image>(RenderSimCameraPicture(view_, planes_, width_, height_, helpers_));
        CopyCpuImageRegion(frame_->rgba, frame_->width, *r, c, dst);
        return true;
    }

private:
    SimPictureView view_;
    std::vector<std::vector<Vec2>> outlines_;
    std::vector<SimPicturePlane> planes_;
    int width_, height_;
    double timestamp_;
    WorkerPool* helpers_;
    mutable std::unique_ptr<Image> frame_;  // drawn for a conversion that is not the whole image as it is
};

}  // namespace

SimARWorld::SimARWorld(SimARWorldDesc desc, EventBus* events)
    : desc_(std::move(desc)),
      events_(events),
      geodesy_(desc_.latitude, desc_.longitude, desc_.altitude, desc_.heading) {
    // desc_ is declared before geodesy_ and so is already filled when the geodesy and this pose
    // read from it.
    SetCameraPose(desc_.cameraPosition, desc_.cameraYaw, desc_.cameraPitch);
    const Vec3 palette[] = {{0.55f, 0.56f, 0.62f}, {0.82f, 0.76f, 0.66f}, {0.60f, 0.70f, 0.60f}};
    for (const SimPlaneDesc& d : desc_.planes) {
        WorldPlane p;
        p.desc = d;
        p.pose = {d.center, PlaneRotation(d.normal)};
        p.alignment = AlignmentOf(d.normal);
        p.colour = IsHorizontal(p.alignment)                 ? palette[0]
                   : p.alignment == PlaneAlignment::Vertical ? palette[1]
                                                             : palette[2];
        // Needs a polygon with at least one corner, both for front() and for the division by its
        // size below.
        p.boundsMin = p.boundsMax = d.polygon.front();
        Vec2 centroid{0};
        for (Vec2 v : d.polygon) {
            p.boundsMin = glm::min(p.boundsMin, v);
            p.boundsMax = glm::max(p.boundsMax, v);
            centroid += v;
        }
        centroid /= static_cast<float>(d.polygon.size());
        // Visibility samples: the centroid, the corners pulled in a little, and a grid inside.
        p.samples.push_back(p.pose.TransformPoint({centroid.x, 0, centroid.y}));
        for (Vec2 v : d.polygon) {
            Vec2 in = centroid + (v - centroid) * 0.9f;
            p.samples.push_back(p.pose.TransformPoint({in.x, 0, in.y}));
        }
        const Vec2 extent = p.boundsMax - p.boundsMin;
        // Half a metre between samples, or wider on big planes so that an axis gets about 12 at
        // most: 24 x 6 m gives a step of 2 and 12 x 3 samples.
        const float step = std::max({0.5f, extent.x / kMaxSamplesPerAxis, extent.y / kMaxSamplesPerAxis});
        for (float x = p.boundsMin.x + step / 2; x < p.boundsMax.x; x += step)
            for (float z = p.boundsMin.y + step / 2; z < p.boundsMax.y; z += step)
                if (InsidePolygon(d.polygon, {x, z})) p.samples.push_back(p.pose.TransformPoint({x, 0, z}));
        // Feature points on the plane, jittered off the grid so they look like texture.
        if (desc_.featurePointSpacing > 0) {
            // The shift is at most 0.23 of the spacing per axis, so neighbours stay apart. It
            // depends only on k, which also counts rejected points, so the same description gives
            // the same points in every run. The 200000 limit is shared by all planes, because
            // points_ keeps growing from one plane to the next.
            const float s = desc_.featurePointSpacing;
            int k = 0;
            for (float x = p.boundsMin.x + s / 2; x < p.boundsMax.x && points_.size() < 200000; x += s)
                for (float z = p.boundsMin.y + s / 2; z < p.boundsMax.y && points_.size() < 200000; z += s, ++k) {
                    Vec2 q{x + s * 0.23f * std::sin(1.7f * static_cast<float>(k)),
                           z + s * 0.23f * std::cos(2.3f * static_cast<float>(k))};
                    if (InsidePolygon(d.polygon, q))
                        points_.push_back({p.pose.TransformPoint({q.x, 0, q.y}), p.pose.rotation});
                }
        }
        planes_.push_back(std::move(p));
    }
    // Points listed in the description belong to no surface, so they get the identity rotation,
    // which a raycast hit on them then reports.
    for (const Vec3& v : desc_.featurePoints) points_.push_back({v, Quat(1, 0, 0, 0)});
}

// --- session -------------------------------------------------------------------

ARSessionState SimARWorld::sessionState() const {
    // A forced state wins over the clock. The state is worked out afresh on each call, so a change
    // made through mutableDesc shows at once.
    if (desc_.faults.sessionState) return *desc_.faults.sessionState;
    // With a start at 0.5 s the session checks until 0.1, initialises until 0.5 and then tracks.
    // With a start below 0.1 the minimum skips initialising and goes straight to tracking.
    if (now_ < std::min(kCheckingSeconds, desc_.sessionStartSeconds)) return ARSessionState::CheckingAvailability;
    if (now_ < desc_.sessionStartSeconds) return ARSessionState::SessionInitializing;
    return ARSessionState::SessionTracking;
}

TrackingState SimARWorld::trackingState() const {
    switch (sessionState()) {
        case ARSessionState::SessionTracking:
            return TrackingState::Tracking;
        case ARSessionState::SessionInitializing:
            return TrackingState::Limited;
        default:
            return TrackingState::None;
    }
}

void SimARWorld::Tick(double seconds, float aspect) {
    // A view with no usable size, such as a zero height, leaves the last good aspect in place.
    if (aspect > 0 && std::isfinite(aspect)) aspect_ = aspect;
    // The clock moves before the tracking test, so the tick that reaches the start time already
    // counts in full towards plane detection.
    now_ += std::max(0.0, seconds);
    if (!tracking()) return;
    if (detectionEnabled_) DetectPlanes(seconds);
    RecordViews();
}

// --- camera --------------------------------------------------------------------

void SimARWorld::SetCameraPose(const Vec3& position, float yaw, float pitch) {
    // The angles are stored beside the quaternion so that moving and turning start from them and
    // never have to recover them from the rotation. Pitch stops just short of straight up or down.
    yaw_ = Repeat360(yaw);
    pitch_ = std::clamp(pitch, -89.9f, 89.9f);
    camera_.position = position;
    camera_.rotation = EulerToQuat({pitch_, yaw_, 0});
}

void SimARWorld::MoveCamera(const Vec3& delta) {
    // The delta is rotated by the whole camera rotation, pitch included: at yaw 90 and pitch 0,
    // one metre ahead is +X, while looking down it also lowers the camera.
    SetCameraPose(camera_.TransformPoint(delta), yaw_, pitch_);
}

void SimARWorld::TurnCamera(float deltaYaw, float deltaPitch) {
    SetCameraPose(camera_.position, yaw_ + deltaYaw, pitch_ + deltaPitch);
}

bool SimARWorld::InView(const Pose& camera, const Vec3& p, float range) const {
    // Tests one point against the view frustum, with no check for surfaces in between. With a 60
    // degree field of view and aspect 9/16, a point 4 m ahead may lie 2.31 m up or down and 1.30 m
    // to either side.
    Vec3 local = camera.InverseTransformPoint(p);
    if (local.z < 0.05f || glm::length(local) > range) return false;
    const float t = std::tan(desc_.fieldOfView * 0.5f * kDegToRad);
    return std::abs(local.y) <= local.z * t && std::abs(local.x) <= local.z * t * aspect_;
}

bool SimARWorld::TryAcquireLatestCpuImage(ARCpuImage& image) {
    if (desc_.faults.noCameraImage || !tracking()) return false;
    // The image takes the camera pose, planes and time of this moment, so moving the camera before
    // conversion doesn't alter it.
    image = ARCpuImage(std::make_unique<SimCameraImage>(SimPictureView{camera_, desc_.fieldOfView}, PicturePlanes(),
                                                        std::max(1, desc_.imageWidth), std::max(1, desc_.imageHeight),
                                                        now_, pictureHelpers_ ? pictureHelpers_() : nullptr));
    return true;
}

// Includes planes not found yet, since the picture shows the real room. The polygon pointers refer
// to planes_, so they must not outlive this world.
std::vector<SimPicturePlane> SimARWorld::PicturePlanes() const {
    std::vector<SimPicturePlane> out;
    out.reserve(planes_.size());
    for (const WorldPlane& p : planes_) out.push_back({p.pose, &p.desc.polygon, p.colour});
    return out;
}

// Works in any session state and ignores the noCameraImage fault, unlike TryAcquireLatestCpuImage.
Image SimARWorld::RenderFrame(int width, int height) const {
    const std::vector<SimPicturePlane> planes = PicturePlanes();
    return RenderSimCameraPicture({camera_, desc_.fieldOfView}, planes, width, height,
                                  pictureHelpers_ ? pictureHelpers_() : nullptr);
}

Image SimARWorld::RenderFrameReference(int width, int height) const {
    const std::vector<SimPicturePlane> planes = PicturePlanes();
    return RenderSimCameraPictureReference({camera_, desc_.fieldOfView}, planes, width, height);
}

// --- planes --------------------------------------------------------------------

bool SimARWorld::InsidePolygon(const std::vector<Vec2>& poly, Vec2 p) {
    return InsideSimPolygon(poly, p);
}

void SimARWorld::DetectPlanes(double seconds) {
    for (WorldPlane& p : planes_) {
        if (p.id != kInvalidTrackableId) continue;
        const Vec3 n = p.pose.up();
        // One visible sample is enough, but the camera must be on the side the normal points to; a
        // plane seen from behind gathers no time.
        const bool seen = std::any_of(p.samples.begin(), p.samples.end(), [&](const Vec3& s) {
            return glm::dot(n, camera_.position - s) > 0 && InView(camera_, s, desc_.detectionRange);
        });
        if (!seen) continue;
        // Time adds up across interruptions: 0.3 s in view, a look away and another 0.2 s reach a
        // limit of 0.5.
        p.seenSeconds += seconds;
        // The tolerance absorbs rounding: ten ticks of 0.1 add up to slightly less than 1. Once
        // given, the id stays, so a found plane is never lost.
        if (p.seenSeconds + 1e-9 >= desc_.detectionSeconds) {
            p.id = nextId_++;
            foundOrder_.push_back(p.id);
        }
    }
}

ARPlaneData SimARWorld::ToData(const WorldPlane& p) const {
    ARPlaneData d;
    d.id = p.id;
    d.alignment = p.alignment;
    d.trackingState = tracking() ? TrackingState::Tracking : TrackingState::Limited;
    // Pose, boundary and size are those of the full described plane from the first report on; a
    // found plane doesn't grow.
    d.pose = p.pose;
    d.boundary = p.desc.polygon;
    d.size = p.boundsMax - p.boundsMin;
    return d;
}

const SimARWorld::WorldPlane* SimARWorld::TrackedPlane(TrackableId id) const {
    // Planes not found yet all carry the invalid id, so without this test the search would return
    // the first of them.
    if (id == kInvalidTrackableId) return nullptr;
    for (const WorldPlane& p : planes_)
        if (p.id == id) return &p;
    return nullptr;
}

std::vector<ARPlaneData> SimARWorld::planes() const {
    std::vector<ARPlaneData> out;
    for (TrackableId id : foundOrder_)
        if (const WorldPlane* p = TrackedPlane(id)) out.push_back(ToData(*p));
    return out;
}

std::optional<ARPlaneData> SimARWorld::GetPlane(TrackableId id) const {
    if (const WorldPlane* p = TrackedPlane(id)) return ToData(*p);
    return std::nullopt;
}

// --- raycasts ------------------------------------------------------------------

std::vector<ARRaycastHit> SimARWorld::Raycast(const Ray& ray, TrackableType types) const {
    std::vector<ARRaycastHit> hits;
    if (!tracking() || glm::length(ray.direction) < 1e-6f) return hits;
    // With a unit direction, t below is a distance in metres, which the range limit and the final
    // sort rely on.
    const Vec3 dir = glm::normalize(ray.direction);
    for (const WorldPlane& p : planes_) {
        const bool tracked = p.id != kInvalidTrackableId;
        if (!tracked && !HasAny(types, TrackableType::PlaneEstimated)) continue;
        const Vec3 n = p.pose.up();
        const float denom = glm::dot(dir, n);
        // A ray parallel to the plane has no single crossing. Only the size of denom matters, so
        // planes are hit from behind as well.
        if (std::abs(denom) < 1e-6f) continue;
        // From (0, 1.5, 0) straight down to a floor at y = 0 this is -1.5 / -1 = 1.5.
        const float t = glm::dot(p.pose.position - ray.origin, n) / denom;
        if (t <= 0 || t > kMaxRayDistance) continue;
        const Vec3 point = ray.origin + dir * t;
        const Vec3 local = p.pose.InverseTransformPoint(point);
        const Vec2 q{local.x, local.z};
        const bool inPolygon = InsidePolygon(p.desc.polygon, q);
        TrackableType kind = TrackableType::None;
        if (tracked) {
            // A found plane reports the tightest requested kind that fits, so a point inside the
            // polygon comes back as PlaneWithinInfinity when only that was asked for. It never
            // reports PlaneEstimated.
            const bool inBounds =
                q.x >= p.boundsMin.x && q.x <= p.boundsMax.x && q.y >= p.boundsMin.y && q.y <= p.boundsMax.y;
            if (inPolygon && HasAny(types, TrackableType::PlaneWithinPolygon))
                kind = TrackableType::PlaneWithinPolygon;
            else if (inBounds && HasAny(types, TrackableType::PlaneWithinBounds))
                kind = TrackableType::PlaneWithinBounds;
            else if (HasAny(types, TrackableType::PlaneWithinInfinity))
                kind = TrackableType::PlaneWithinInfinity;
        } else if (inPolygon) {
            kind = TrackableType::PlaneEstimated;  // a real surface not found as a plane yet
        }
        if (kind == TrackableType::None) continue;
        hits.push_back({{point, p.pose.rotation}, t, kind, tracked ? p.id : kInvalidTrackableId});
    }
    if (HasAny(types, TrackableType::FeaturePoint)) {
        const FeaturePoint* best = nullptr;
        float bestT = kMaxRayDistance;
        for (const FeaturePoint& fp : points_) {
            // Picks the point nearest along the ray among those close enough to it, not the one
            // closest to the ray. The allowed offset grows with distance: 0.04 m at 2 m.
            const float t = glm::dot(fp.position - ray.origin, dir);
            if (t <= 0 || t >= bestT) continue;
            const float off = glm::length(ray.origin + dir * t - fp.position);
            if (off <= 0.005f + 0.0175f * t) {  // within about a degree of the ray
                best = &fp;
                bestT = t;
            }
        }
        if (best) hits.push_back({{best->position, best->rotation}, bestT, TrackableType::FeaturePoint, kPointCloudId});
    }
    std::sort(hits.begin(), hits.end(),
              [](const ARRaycastHit& a, const ARRaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

// --- anchors -------------------------------------------------------------------

TrackableId SimARWorld::CreateAnchor(AnchorKind kind, const Pose& pose, TrackableId plane, const std::string& note) {
    Anchor a;
    // Tracking and faults are not checked here; AddAnchor and AttachAnchor do that before they
    // call.
    a.id = nextId_++;
    a.kind = kind;
    a.pose = pose;
    a.plane = plane;
    anchors_[a.id] = a;
    // Only local anchors are announced and gather views. Recording at once credits the current
    // direction without waiting for the next Tick.
    if (kind == AnchorKind::Local) {
        Emit("anchor", "local created #" + std::to_string(a.id) + " at " + FormatPosition(pose.position) + note);
        RecordViews();
    }
    return a.id;
}

TrackableId SimARWorld::AddAnchor(const Pose& pose) {
    if (!tracking() || desc_.faults.anchorAttachFails) return kInvalidTrackableId;
    return CreateAnchor(AnchorKind::Local, pose, kInvalidTrackableId, "");
}

TrackableId SimARWorld::AttachAnchor(TrackableId plane, const Pose& pose) {
    // Only a plane already found can carry an anchor. The pose is stored as given, not moved onto
    // the plane.
    const WorldPlane* p = TrackedPlane(plane);
    if (!p || !tracking() || desc_.faults.anchorAttachFails) return kInvalidTrackableId;
    return CreateAnchor(AnchorKind::Local, pose, plane, " on " + p->desc.name);
}

bool SimARWorld::RemoveAnchor(TrackableId anchor) {
    return anchors_.erase(anchor) != 0;
}

std::optional<ARAnchorData> SimARWorld::GetAnchor(TrackableId anchor) const {
    auto it = anchors_.find(anchor);
    if (it == anchors_.end()) return std::nullopt;
    ARAnchorData d;
    d.id = it->second.id;
    d.pose = it->second.pose;
    d.attachedPlane = it->second.plane;
    d.trackingState = tracking() ? TrackingState::Tracking : TrackingState::Limited;
    return d;
}

void SimARWorld::RecordViews() {
    if (!tracking()) return;
    for (auto& [id, a] : anchors_) {
        if (a.kind != AnchorKind::Local) continue;
        // Points from the anchor to the camera. The distance tests use its full length, so the
        // height is dropped only afterwards.
        Vec3 v = camera_.position - a.pose.position;
        if (glm::length(v) < kMinViewDistance || !InView(camera_, a.pose.position, kAnchorViewRange)) continue;
        v.y = 0;
        if (glm::length(v) < 1e-3f) continue;  // straight above: no direction
        // A camera due +X of the anchor has bearing 90 and sets bit 2. The min keeps a bearing
        // rounded up to 360 in the last sector, where a ninth bit would inflate the count.
        const float bearing = Repeat360(std::atan2(v.x, v.z) * kRadToDeg);
        const int sector = std::min(kViewSectors - 1, static_cast<int>(bearing / (360.0f / kViewSectors)));
        a.sectors |= 1u << sector;
    }
}

int SimARWorld::SectorsSeen(TrackableId anchor) const {
    auto it = anchors_.find(anchor);
    return it == anchors_.end() ? 0 : std::popcount(it->second.sectors);
}

FeatureMapQuality SimARWorld::QualityFor(const Pose& camera) const {
    if (!tracking()) return FeatureMapQuality::Insufficient;
    FeatureMapQuality best = FeatureMapQuality::Insufficient;
    for (const auto& [id, a] : anchors_) {
        if (a.kind != AnchorKind::Local || !InView(camera, a.pose.position, kAnchorViewRange)) continue;
        // More directions map more of the surroundings; distance blurs the map.
        const float d = glm::length(camera.position - a.pose.position);
        // Full weight up to 2 m, falling to none at 6 m. Six sectors seen give 4.5 at 3 m, which
        // is Good, but 1.5 at 5 m, which is Insufficient.
        const float weight = d <= 2 ? 1.0f : d >= 6 ? 0.0f : (6 - d) / 4;
        const float score = static_cast<float>(std::popcount(a.sectors)) * weight;
        const FeatureMapQuality q = score >= 4   ? FeatureMapQuality::Good
                                    : score >= 2 ? FeatureMapQuality::Sufficient
                                                 : FeatureMapQuality::Insufficient;
        // The best single anchor decides; scores are not added up. This relies on the enum running
        // from worst to best.
        best = std::max(best, q);
    }
    return best;
}

void SimARWorld::Emit(const std::string& kind, const std::string& text) const {
    if (events_) events_->Emit(kind, text);
}

}  // namespace vesk
