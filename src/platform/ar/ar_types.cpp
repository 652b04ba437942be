/*
 * Turns AR values into text and reads cloud anchor state names back. Pose text is built from
 * FormatPosition and Fixed, so coordinates look the same whatever the C locale. Apart from the
 * cloud anchor states and the geospatial mode, enum names come from a switch with a fallback
 * return after it; the cloud anchor states use one table for both directions. Nothing here keeps
 * mutable state, and the enum names are string literals, so a returned pointer stays valid for the
 * whole run.
 */
#include "platform/ar/ar_types.h"

#include <cstdio>
#include <iterator>

namespace vesk {
namespace {
// printf with a point as decimal separator whatever the C locale says.
std::string Fixed(float v, int decimals) {
    // The longest float fits: -FLT_MAX with 5 decimals takes a sign, 39 digits, the separator, 5
    // decimals and the terminator, 47 bytes. With more than 6 decimals such a value would be cut
    // off by snprintf.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    for (char& c : buf)
        if (c == ',') c = '.';
    return buf;
}

// Indexed by the numeric value of CloudAnchorState, so the order must match the enum exactly. A
// state added to the enum needs its name at the same place here, or both ToString and
// ParseCloudAnchorState go wrong for it and those after it.
const char* const kCloudStateNames[] = {
    "None",
    "Success",
    "TaskInProgress",
    "ErrorInternal",
    "ErrorNotAuthorized",
    "ErrorResourceExhausted",
    "ErrorHostingDatasetProcessingFailed",
    "ErrorCloudIdNotFound",
    "ErrorResolvingSdkVersionTooOld",
    "ErrorResolvingSdkVersionTooNew",
    "ErrorHostingServiceUnavailable",
};
}  // namespace

std::string FormatPosition(const Vec3& p) {
    std::string out = "(";
    out.append(Fixed(p.x, 2)).append(", ").append(Fixed(p.y, 2)).append(", ").append(Fixed(p.z, 2)).append(")");
    return out;
}

// Writes w last, although Quat's constructor takes it first: the identity pose gives "((0.00,
// 0.00, 0.00), (0.00000, 0.00000, 0.00000, 1.00000))".
std::string ToString(const Pose& pose) {
    const Quat& q = pose.rotation;
    std::string out = "(";
    out.append(FormatPosition(pose.position)).append(", (");
    out.append(Fixed(q.x, 5)).append(", ").append(Fixed(q.y, 5)).append(", ");
    out.append(Fixed(q.z, 5)).append(", ").append(Fixed(q.w, 5)).append("))");
    return out;
}

const char* ToString(ARSessionState state) {
    switch (state) {
        case ARSessionState::None:
            return "None";
        case ARSessionState::Unsupported:
            return "Unsupported";
        case ARSessionState::CheckingAvailability:
            return "CheckingAvailability";
        case ARSessionState::NeedsInstall:
            return "NeedsInstall";
        case ARSessionState::Installing:
            return "Installing";
        case ARSessionState::Ready:
            return "Ready";
        case ARSessionState::SessionInitializing:
            return "SessionInitializing";
        case ARSessionState::SessionTracking:
            return "SessionTracking";
    }
    // Reached by a number cast to the enum that matches no case, and by an enumerator added
    // without a case of its own.
    return "None";
}

const char* ToString(TrackingState state) {
    switch (state) {
        case TrackingState::None:
            return "None";
        case TrackingState::Limited:
            return "Limited";
        case TrackingState::Tracking:
            return "Tracking";
    }
    return "None";
}

const char* ToString(PlaneAlignment alignment) {
    switch (alignment) {
        case PlaneAlignment::None:
            return "None";
        case PlaneAlignment::HorizontalUp:
            return "HorizontalUp";
        case PlaneAlignment::HorizontalDown:
            return "HorizontalDown";
        case PlaneAlignment::Vertical:
            return "Vertical";
        case PlaneAlignment::NotAxisAligned:
            return "NotAxisAligned";
    }
    return "None";
}

bool IsHorizontal(PlaneAlignment alignment) {
    return alignment == PlaneAlignment::HorizontalUp || alignment == PlaneAlignment::HorizontalDown;
}

// Names one flag or one of the two named sets. Another combination matches no case and gives
// "None": PlaneWithinPolygon | FeaturePoint is 17, while the four plane flags together are 15 and
// give "Planes".
const char* ToString(TrackableType single) {
    switch (single) {
        case TrackableType::None:
            return "None";
        case TrackableType::PlaneWithinPolygon:
            return "PlaneWithinPolygon";
        case TrackableType::PlaneWithinBounds:
            return "PlaneWithinBounds";
        case TrackableType::PlaneWithinInfinity:
            return "PlaneWithinInfinity";
        case TrackableType::PlaneEstimated:
            return "PlaneEstimated";
        case TrackableType::FeaturePoint:
            return "FeaturePoint";
        case TrackableType::Planes:
            return "Planes";
        case TrackableType::AllTypes:
            return "AllTypes";
    }
    return "None";
}

const char* ToString(FeatureMapQuality quality) {
    switch (quality) {
        case FeatureMapQuality::Insufficient:
            return "Insufficient";
        case FeatureMapQuality::Sufficient:
            return "Sufficient";
        case FeatureMapQuality::Good:
            return "Good";
    }
    // An unmatched value reads as the lowest quality, so it cannot pass for a usable map.
    return "Insufficient";
}

const char* ToString(CloudAnchorState state) {
    // A negative value becomes a huge index here, so the single upper bound check below covers
    // both ends.
    auto i = static_cast<std::size_t>(state);
    return i < std::size(kCloudStateNames) ? kCloudStateNames[i] : "None";
}

// The inverse of ToString, by a linear search: "Success" is found at index 1 and becomes the state
// with value 1. `out` is left untouched when no name matches.
bool ParseCloudAnchorState(const std::string& name, CloudAnchorState& out) {
    for (std::size_t i = 0; i < std::size(kCloudStateNames); ++i) {
        if (name == kCloudStateNames[i]) {
            out = static_cast<CloudAnchorState>(i);
            return true;
        }
    }
    return false;
}

// Defined by exclusion, so a state added to the enum counts as an error until it is listed here.
bool IsError(CloudAnchorState state) {
    return state != CloudAnchorState::None && state != CloudAnchorState::Success &&
           state != CloudAnchorState::TaskInProgress;
}

const char* ToString(PromiseState state) {
    switch (state) {
        case PromiseState::Pending:
            return "Pending";
        case PromiseState::Cancelled:
            return "Cancelled";
        case PromiseState::Done:
            return "Done";
    }
    return "Pending";
}

const char* ToString(GeospatialMode mode) {
    return mode == GeospatialMode::Enabled ? "Enabled" : "Disabled";
}

const char* ToString(FeatureSupported support) {
    switch (support) {
        case FeatureSupported::Unknown:
            return "Unknown";
        case FeatureSupported::Unsupported:
            return "Unsupported";
        case FeatureSupported::Supported:
            return "Supported";
    }
    return "Unknown";
}

}  // namespace vesk
