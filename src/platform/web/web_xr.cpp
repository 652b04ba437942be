/*
 * Presents the browser's WebXR session as the app's AR framework. The session lives in the page's
 * Module.veskXR object; a frame pump calls Update, which reads the state, the viewer's pose and
 * the planes into members that most queries then answer from. Anchors and camera pictures are
 * fetched from the page on request. Poses and points cross between WebXR's right-handed space and
 * the app's left-handed one on their way in or out. Whether the session drives the frames is kept
 * apart, in g_running, which the page sets directly.
 */
#include "platform/web/web_xr.h"

#include <emscripten.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "platform/ar/ar_framework.h"
#include "platform/ar/ar_hit_planes.h"
#include "platform/engine/engine.h"
#include "platform/engine/event_bus.h"
#include "platform/engine/log.h"

namespace vesk {
namespace {

// clang-format off
EM_JS(void, vesk_xr_probe, (), {
    Module.veskXR.probe(function (yes) { Module._vesk_web_xr_probed(yes); });
});
EM_JS(double, vesk_xr_new_id, (), { return Module.veskXR.nextId++; });
EM_JS(int, vesk_xr_state, (), { return Module.veskXR.state; });
// Update reads eight doubles from this: seven for the pose, then the vertical field of view in
// degrees.
EM_JS(int, vesk_xr_read_pose, (double* out), { return Module.veskXR.readPose(out); });
EM_JS(int, vesk_xr_plane_revision, (), { return Module.veskXR.planeRevision; });
EM_JS(int, vesk_xr_plane_count, (), { return Module.veskXR.planeData.length; });
// Copies no more than n values, even if the page's list has grown since the count was taken.
// Shifting the address by three gives the index into the 64-bit heap view.
EM_JS(void, vesk_xr_plane_copy, (double* out, int n), {
    const data = Module.veskXR.planeData;
    for (let i = 0; i < n && i < data.length; ++i) HEAPF64[(out >> 3) + i] = data[i];
});
EM_JS(int, vesk_xr_hit_count, (), { return Module.veskXR.hits.length; });
EM_JS(void, vesk_xr_hit_copy, (double* out, int n), {
    const data = Module.veskXR.hits;
    for (let i = 0; i < n && i < data.length; ++i) HEAPF64[(out >> 3) + i] = data[i];
});
// Having the feature granted is not enough: until the runtime has delivered a first set of planes
// this stays 0, and the hit tests go on growing planes.
EM_JS(int, vesk_xr_planes_detected, (), {
    return Module.veskXR.enabled["plane-detection"] && Module.veskXR.planeRevision > 0 ? 1 : 0;
});
EM_JS(void, vesk_xr_set_detection, (int on), { Module.veskXR.detection = !!on; });
EM_JS(double, vesk_xr_add_anchor, (double* pose), { return Module.veskXR.addAnchor(pose); });
EM_JS(int, vesk_xr_read_anchor, (double id, double* out), { return Module.veskXR.readAnchor(id, out); });
EM_JS(int, vesk_xr_remove_anchor, (double id), { return Module.veskXR.removeAnchor(id); });
EM_JS(int, vesk_xr_grab_camera, (int* out), { return Module.veskXR.grabCamera(out); });
EM_JS(void, vesk_xr_set_wanted, (int wanted), { Module.veskXR.setWanted(wanted); });
EM_JS(int, vesk_xr_width, (), { return Module.veskXR.width; });
EM_JS(int, vesk_xr_height, (), { return Module.veskXR.height; });
EM_JS(double, vesk_xr_css_width, (), { return Module.veskXR.cssWidth(); });
// clang-format on

constexpr int kStateChecking = 0, kStateUnsupported = 1, kStateReady = 2, kStateStarting = 3, kStateRunning = 4;

// WebXR's right-handed pose (x, y, z, qx, qy, qz, qw) <-> the app's left-handed one.
Pose FromXR(const double* p) {
    // Quat takes w first, while WebXR's array has it last. Mirroring z negates the x and y parts
    // of the rotation and keeps z and w.
    Quat q(static_cast<float>(p[6]), static_cast<float>(-p[3]), static_cast<float>(-p[4]), static_cast<float>(p[5]));
    const float length = glm::length(q);
    // A quaternion of near-zero length becomes the identity, where dividing would give NaN or huge
    // values.
    q = length > 1e-6f ? q / length : Quat(1, 0, 0, 0);
    return {{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(-p[2])}, q};
}

// The inverse of FromXR, and it must stay so: position (1, 2, 3) here becomes (1, 2, -3) there and
// comes back unchanged. Writes seven doubles to out.
void ToXR(const Pose& pose, double* out) {
    out[0] = pose.position.x;
    out[1] = pose.position.y;
    out[2] = -pose.position.z;
    out[3] = -pose.rotation.x;
    out[4] = -pose.rotation.y;
    out[5] = pose.rotation.z;
    out[6] = pose.rotation.w;
}

// One camera frame copied out of the page, rows from the top.
class WebCameraImage : public IARCameraImage {
public:
    WebCameraImage(std::vector<std::uint8_t> rgba, int width, int height, double timestamp)
        : rgba_(std::move(rgba)), width_(width), height_(height), timestamp_(timestamp) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    double timestamp() const override { return timestamp_; }
    bool ConvertToRgba(const CpuImageConversion& c, std::span<std::uint8_t> dst) const override {
        // Checks the requested conversion against the picture and the size of dst; without a
        // region nothing is copied.
        const std::optional<CpuImageRegion> region = ResolveCpuImageConversion(c, width_, height_, dst.size());
        if (!region) return false;
        CopyCpuImageRegion(rgba_, width_, *region, c, dst);
        return true;
    }

private:
    std::vector<std::uint8_t> rgba_;
    int width_, height_;
    double timestamp_;
};

// Update has to run once a frame before the queries mean anything: tracking(), the camera and the
// planes all answer from what it stored last. Calls that need a live session check tracking()
// first and return an empty or invalid result without it.
class WebXRFramework : public IARFramework {
public:
    // Planes grown from hits draw their ids from the page's counter.
    WebXRFramework(Engine& engine, bool supported)
        : engine_(engine), supported_(supported), grown_([] { return static_cast<TrackableId>(vesk_xr_new_id()); }) {}

    // --- the frame pump ---
    void Update() {
        now_ = engine_.time().unscaledTime();
        state_ = supported_ ? vesk_xr_state() : kStateUnsupported;
        double pose[8];
        // 0 means no pose, 1 a tracked one, and other values a pose that counts as limited. With 0
        // the camera stays at its last pose.
        poseStatus_ = state_ == kStateRunning ? vesk_xr_read_pose(pose) : 0;
        if (poseStatus_) {
            camera_ = FromXR(pose);
            // A missing or absurd angle leaves the previous one in place, which is 60 degrees at
            // the start.
            if (std::isfinite(pose[7]) && pose[7] > 1 && pose[7] < 179) fov_ = static_cast<float>(pose[7]);
        }
        if (state_ != kStateRunning) {
            if (running_) {  // the session ended: the next one has a space of its own
                grown_.Clear();
                detected_.clear();
                flipped_.clear();
                // No revision has been read for the next session yet, so its planes are parsed
                // afresh.
                planeRevision_ = -1;
            }
            running_ = false;
            return;
        }
        running_ = true;
        // Runs after the camera pose is updated, because the planes are turned to face the
        // viewer's position.
        ReadPlanes();
    }

    bool tracking() const { return state_ == kStateRunning && poseStatus_ == 1; }
    double now() const { return now_; }

    // --- IARFramework ---
    ARSessionState sessionState() const override {
        switch (state_) {
            case kStateChecking:
                return ARSessionState::CheckingAvailability;
            case kStateUnsupported:
                return ARSessionState::Unsupported;
            case kStateReady:
                return ARSessionState::Ready;
            case kStateStarting:
                return ARSessionState::SessionInitializing;
            default:
                return tracking() ? ARSessionState::SessionTracking : ARSessionState::SessionInitializing;
        }
    }
    TrackingState trackingState() const override {
        if (state_ != kStateRunning) return TrackingState::None;
        // In a running session, status 1 gives Tracking, 0 gives None and anything else Limited.
        return tracking() ? TrackingState::Tracking : poseStatus_ ? TrackingState::Limited : TrackingState::None;
    }
    Pose cameraPose() const override { return camera_; }
    float cameraFieldOfView() const override { return fov_; }

    bool TryAcquireLatestCpuImage(ARCpuImage& image) override {
        if (!tracking()) return false;
        // Filled by the page with the address of the pixels, the width and the height.
        int out[3] = {0, 0, 0};
        if (!vesk_xr_grab_camera(out)) return false;
        auto* pixels = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(out[0]));
        const int w = out[1], h = out[2];
        std::vector<std::uint8_t> rgba;
        // Sizes outside 1 to 8192 leave the vector empty, which is reported as failure below once
        // the page's buffer is freed. A 1280x720 picture takes 3686400 bytes.
        if (w > 0 && h > 0 && w <= 8192 && h <= 8192)
            rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        std::free(pixels);
        if (rgba.empty()) return false;
        image = ARCpuImage(std::make_unique<WebCameraImage>(std::move(rgba), w, h, now_));
        return true;
    }

    // The flag also stops planes from being grown out of hits. Planes already known are kept.
    void SetPlaneDetectionEnabled(bool enabled) override {
        detection_ = enabled;
        vesk_xr_set_detection(enabled ? 1 : 0);
    }
    bool planeDetectionEnabled() const override { return detection_; }
    // Returns copies, the runtime's planes first and then the grown ones, so a caller's list
    // outlives the next Update.
    std::vector<ARPlaneData> planes() const override {
        std::vector<ARPlaneData> out = detected_;
        for (const ARPlaneData& p : grown_.planes()) out.push_back(p);
        return out;
    }
    std::optional<ARPlaneData> GetPlane(TrackableId id) const override {
        for (const ARPlaneData& p : detected_)
            if (p.id == id) return p;
        for (const ARPlaneData& p : grown_.planes())
            if (p.id == id) return p;
        return std::nullopt;
    }
    // Tested here against the known planes, without asking the browser for a hit test along this
    // ray.
    std::vector<ARRaycastHit> Raycast(const Ray& ray, TrackableType types) const override {
        if (!tracking()) return {};
        return RaycastPlanes(planes(), ray, types);
    }

    TrackableId AddAnchor(const Pose& pose) override {
        if (!tracking()) return kInvalidTrackableId;
        return CreateAnchor(pose, kInvalidTrackableId, true, "");
    }
    TrackableId AttachAnchor(TrackableId plane, const Pose& pose) override {
        // The plane must be known at this moment; an id from an earlier session or a plane since
        // removed gives an invalid anchor.
        if (!tracking() || !GetPlane(plane)) return kInvalidTrackableId;
        return CreateAnchor(pose, plane, true, " on plane #" + std::to_string(plane));
    }
    bool RemoveAnchor(TrackableId anchor) override {
        anchors_.erase(anchor);
        // The result is the page's answer, whether or not a record was held here.
        return vesk_xr_remove_anchor(static_cast<double>(anchor)) != 0;
    }
    std::optional<ARAnchorData> GetAnchor(TrackableId anchor) const override {
        auto it = anchors_.find(anchor);
        if (it == anchors_.end()) return std::nullopt;
        double pose[7];
        // A negative status means the page has no such anchor. With 2 the pose is still returned,
        // but marked Limited.
        const int status = vesk_xr_read_anchor(static_cast<double>(anchor), pose);
        if (status < 0) return std::nullopt;
        ARAnchorData d;
        d.id = anchor;
        d.pose = FromXR(pose);
        d.attachedPlane = it->second.plane;
        // Pending and plain anchors are where they were placed; a runtime's anchor may be lost for a while.
        d.trackingState = running_ && status != 2 && tracking() ? TrackingState::Tracking : TrackingState::Limited;
        return d;
    }

    // Makes the anchor in the page, whose id becomes the app's id as well. The record kept here
    // adds what the page is not told: the plane it is attached to and whether it is local. Local
    // anchors are announced as an event.
    TrackableId CreateAnchor(const Pose& pose, TrackableId plane, bool local, const std::string& note) {
        double xr[7];
        ToXR(pose, xr);
        const auto id = static_cast<TrackableId>(vesk_xr_add_anchor(xr));
        anchors_[id] = {plane, local};
        if (local)
            engine_.events().Emit(
                "anchor", "local created #" + std::to_string(id) + " at " + FormatPosition(pose.position) + note);
        return id;
    }

    Engine& engine() { return engine_; }

private:
    struct Anchor {
        TrackableId plane = kInvalidTrackableId;
        bool local = true;
    };

    // Works in two stages. The runtime's planes are parsed again when their revision changes;
    // then, if detection is on and the runtime has given no planes, the current hits are fed to
    // grown_.
    void ReadPlanes() {
        const int revision = vesk_xr_plane_revision();
        if (revision != planeRevision_) {
            planeRevision_ = revision;
            const int n = vesk_xr_plane_count();
            // A negative count becomes an empty list, so the loop below has nothing to read.
            std::vector<double> data(static_cast<std::size_t>(std::max(0, n)));
            vesk_xr_plane_copy(data.data(), n);
            detected_.clear();
            std::size_t i = 0;
            // A plane is 11 numbers (id, orientation, tracked flag, seven for the pose, point
            // count) followed by two per boundary point. One with four corners takes 11 + 8 = 19.
            while (i + 11 <= data.size()) {
                ARPlaneData p;
                p.id = static_cast<TrackableId>(data[i]);
                const int orientation = static_cast<int>(data[i + 1]);
                p.trackingState = data[i + 2] != 0 ? TrackingState::Tracking : TrackingState::Limited;
                p.pose = FromXR(&data[i + 3]);
                const auto count = static_cast<std::size_t>(std::max(0.0, data[i + 10]));
                i += 11;
                // A record cut short ends the parsing; the planes before it are kept.
                if (i + count * 2 > data.size()) break;
                Vec2 lo{0}, hi{0};
                for (std::size_t k = 0; k < count; ++k, i += 2) {
                    // Boundary points are x and z in the plane's own space, so the second one is
                    // negated just as FromXR negates z.
                    const Vec2 q{static_cast<float>(data[i]), static_cast<float>(-data[i + 1])};
                    p.boundary.push_back(q);
                    // The first point starts both bounds, so that the origin does not widen them.
                    // Corners (-1, -2) and (1, 2) give a size of (2, 4); no points give zero.
                    lo = k == 0 ? q : glm::min(lo, q);
                    hi = k == 0 ? q : glm::max(hi, q);
                }
                p.size = hi - lo;
                // A surface faces the side it was seen from: a runtime whose
                // plane's normal points away from the viewer (some give a
                // room's planes facing out of it) is turned over, once, when
                // the plane is first seen (about its own z axis: x and the
                // normal reverse).
                auto facing = flipped_.find(p.id);
                // The choice is remembered by id, so a plane does not turn over when the viewer
                // later walks past it. For a floor at height 0 whose normal points down and a
                // camera 1.5 above it, the dot product is -1.5, so it is flipped.
                if (facing == flipped_.end())
                    facing =
                        flipped_.emplace(p.id, glm::dot(p.pose.up(), camera_.position - p.pose.position) < 0).first;
                if (facing->second) {
                    // With w = 0 and z = 1 this is a half turn about z; multiplying on the right
                    // applies it in the plane's own frame. Negating x in the boundary keeps the
                    // corners at the same places in the room.
                    p.pose.rotation = p.pose.rotation * Quat(0, 0, 0, 1);
                    for (Vec2& q : p.boundary) q.x = -q.x;
                }
                // Taken after the flip, so a floor that was reported facing down comes out as
                // HorizontalUp. Orientations other than 1 and 2 are judged by the normal alone.
                const Vec3 n3 = p.pose.up();
                p.alignment = orientation == 1
                                  ? (n3.y >= 0 ? PlaneAlignment::HorizontalUp : PlaneAlignment::HorizontalDown)
                              : orientation == 2 ? PlaneAlignment::Vertical
                                                 : PlaneAlignmentForNormal(n3);
                detected_.push_back(std::move(p));
            }
        }
        // Without the runtime's planes, the hits grow planes of their own.
        if (!detection_ || vesk_xr_planes_detected()) return;
        const int n = vesk_xr_hit_count();
        if (n <= 0) return;
        std::vector<double> hits(static_cast<std::size_t>(n));
        vesk_xr_hit_copy(hits.data(), n);
        // Six numbers a hit, the point and then its normal, both with z negated. An incomplete
        // group at the end is ignored.
        for (std::size_t i = 0; i + 6 <= hits.size(); i += 6) {
            const Vec3 point{static_cast<float>(hits[i]), static_cast<float>(hits[i + 1]),
                             static_cast<float>(-hits[i + 2])};
            Vec3 normal{static_cast<float>(hits[i + 3]), static_cast<float>(hits[i + 4]),
                        static_cast<float>(-hits[i + 5])};
            if (glm::dot(normal, camera_.position - point) < 0) normal = -normal;  // the side the viewer is on
            grown_.Add(point, normal);
        }
    }

    Engine& engine_;
    bool supported_;
    int state_ = kStateChecking;
    int poseStatus_ = 0;
    // Whether the last Update saw a running session. Compared with the new state, it shows the
    // moment a session ends, so the cleanup runs once.
    bool running_ = false;
    double now_ = 0;
    Pose camera_;
    float fov_ = 60;
    bool detection_ = true;
    int planeRevision_ = -1;
    // Rebuilt as a whole whenever the page's plane revision changes.
    std::vector<ARPlaneData> detected_;
    std::map<TrackableId, bool> flipped_;  // planes turned over to face the viewer
    HitTestPlanes grown_;
    std::map<TrackableId, Anchor> anchors_;
};

// Keeps the simulated AR (behind the Earth, location and compass) alive.
struct WebXRInstall {
    std::shared_ptr<IARFramework> sim;
    int pump = 0;
};

// Set by the page as the session's frame loop starts and stops, independently of the framework's
// state_, which changes when Update runs.
bool g_running = false;

}  // namespace

void ProbeWebXR() {
    vesk_xr_probe();
}

void InstallWebXR(Engine& engine, bool supported) {
    auto& services = engine.services();
    auto install = std::make_unique<WebXRInstall>();
    // Has to be fetched before Set below puts the new framework in its place; afterwards the same
    // lookup would find the WebXR one.
    install->sim = services.GetShared<IARFramework>();
    auto& ar =
        static_cast<WebXRFramework&>(services.Set<IARFramework>(std::make_unique<WebXRFramework>(engine, supported)));
    // The pump holds a plain reference, so the framework must stay installed for as long as the
    // pump runs.
    install->pump = engine.AddFramePump([&ar] { ar.Update(); });
    // Handing this to the services keeps the shared pointer to the simulated framework, and so the
    // framework itself, alive along with them.
    services.Set<WebXRInstall>(std::move(install));
    engine.log().Info(supported ? "AR on the browser's WebXR (immersive-ar)"
                                : "This browser offers no immersive-ar: the AR scenes have no AR");
}

bool WebXRSessionRunning() {
    return g_running;
}

void WebXRDrawingSize(int& width, int& height, double& pixelRatio) {
    // The lower bounds keep the size and the divisor above zero when the page reports none. A
    // width of 1080 over 360 CSS pixels gives a ratio of 3.
    width = std::max(1, vesk_xr_width());
    height = std::max(1, vesk_xr_height());
    pixelRatio = static_cast<double>(width) / std::max(1.0, vesk_xr_css_width());
}

void SetWebXRWanted(bool wanted) {
    vesk_xr_set_wanted(wanted ? 1 : 0);
}

}  // namespace vesk

extern "C" {
// From web_xr.js: the session's frame loop took over (started) or gave back (ended).
EMSCRIPTEN_KEEPALIVE void vesk_web_xr_running(int running) {
    vesk::g_running = running != 0;
}
}
