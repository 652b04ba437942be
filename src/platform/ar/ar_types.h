#pragma once
// Value types of the AR framework: poses, trackable ids, the states of the
// session, of tracking, of cloud anchors and of asynchronous requests, plane
// alignments, raycast hit kinds and geospatial poses. Every state has a name
// (ToString) as the framework's SDK spells it; log lines and messages use it.
//
// Poses live in session space: the AR session's own coordinates, which the
// scene's AR session origin maps into world space (left-handed, +Y up, metres,
// as everywhere in the app).
#include <cstdint>
#include <string>

#include "platform/engine/math.h"

namespace vesk {

struct Pose {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};

    Vec3 forward() const { return Forward(rotation); }
    Vec3 up() const { return Up(rotation); }
    Vec3 right() const { return Right(rotation); }
    // A point given in this pose's frame, in the frame the pose is given in.
    Vec3 TransformPoint(const Vec3& local) const { return position + rotation * local; }
    Vec3 InverseTransformPoint(const Vec3& p) const { return glm::inverse(rotation) * (p - position); }
    static Pose Identity() { return {}; }
};

// "((x, y, z), (qx, qy, qz, qw))" with 2 and 5 decimals, a point as decimal separator.
std::string ToString(const Pose& pose);
// "(x, y, z)" with 2 decimals.
std::string FormatPosition(const Vec3& p);

// Identifies a plane, an anchor or the point cloud within one AR session.
using TrackableId = std::uint64_t;
inline constexpr TrackableId kInvalidTrackableId = 0;

enum class ARSessionState {
    None,
    Unsupported,
    CheckingAvailability,
    NeedsInstall,
    Installing,
    Ready,
    SessionInitializing,
    SessionTracking,
};
const char* ToString(ARSessionState state);

enum class TrackingState { None, Limited, Tracking };
const char* ToString(TrackingState state);

enum class PlaneAlignment { None, HorizontalUp, HorizontalDown, Vertical, NotAxisAligned };
const char* ToString(PlaneAlignment alignment);
bool IsHorizontal(PlaneAlignment alignment);

// What a raycast may hit; flags, combined with |.
enum class TrackableType : std::uint32_t {
    None = 0,
    PlaneWithinPolygon = 1,   // a tracked plane, inside its outline
    PlaneWithinBounds = 2,    // a tracked plane, inside the rectangle around its outline
    PlaneWithinInfinity = 4,  // a tracked plane's infinite extension
    PlaneEstimated = 8,       // a surface estimated from depth, not (yet) a tracked plane
    FeaturePoint = 16,        // a point of the point cloud
    Planes = 15,
    AllTypes = 31,
};
constexpr TrackableType operator|(TrackableType a, TrackableType b) {
    return static_cast<TrackableType>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr TrackableType operator&(TrackableType a, TrackableType b) {
    return static_cast<TrackableType>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool HasAny(TrackableType set, TrackableType flags) {
    return (set & flags) != TrackableType::None;
}
const char* ToString(TrackableType single);

struct ARRaycastHit {
    Pose pose;           // where the ray meets the trackable; for planes, +Y is the plane's normal
    float distance = 0;  // from the ray's origin, metres
    TrackableType hitType = TrackableType::None;    // the one kind this hit is
    TrackableId trackableId = kInvalidTrackableId;  // the plane or point cloud hit (none for estimated planes)
};

enum class FeatureMapQuality { Insufficient, Sufficient, Good };
const char* ToString(FeatureMapQuality quality);

enum class CloudAnchorState {
    None,
    Success,
    TaskInProgress,
    ErrorInternal,
    ErrorNotAuthorized,
    ErrorResourceExhausted,
    ErrorHostingDatasetProcessingFailed,
    ErrorCloudIdNotFound,
    ErrorResolvingSdkVersionTooOld,
    ErrorResolvingSdkVersionTooNew,
    ErrorHostingServiceUnavailable,
};
const char* ToString(CloudAnchorState state);
// The state whose name is `name` (exact spelling); false when there is none.
bool ParseCloudAnchorState(const std::string& name, CloudAnchorState& out);
bool IsError(CloudAnchorState state);

// The state of an asynchronous request (a promise).
enum class PromiseState { Pending, Cancelled, Done };
const char* ToString(PromiseState state);

enum class GeospatialMode { Disabled, Enabled };
const char* ToString(GeospatialMode mode);

enum class FeatureSupported { Unknown, Unsupported, Supported };
const char* ToString(FeatureSupported support);

// A pose on the Earth. Angles in degrees, distances in metres. The
// East-Up-North rotation is the pose's rotation in the frame whose +X points
// east, +Y up and +Z north (left-handed, like world space).
struct GeospatialPose {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;  // above the WGS84 ellipsoid
    double heading = 0;   // camera heading, clockwise from north, (-180, 180]
    double headingAccuracy = 0;
    double horizontalAccuracy = 0;
    double verticalAccuracy = 0;
    Quat eunRotation{1, 0, 0, 0};
    double orientationYawAccuracy = 0;
};

}  // namespace vesk
