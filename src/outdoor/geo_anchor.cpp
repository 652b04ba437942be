/*
 * Turns a story's geographic place into text and back, and supplies the hosted anchor's turn and
 * the accuracy text. Hosting goes through the formatting functions; reading starts from a KGNode,
 * whose identifier is checked for the mark before its three coordinate texts are parsed. The
 * functions keep no state between calls.
 */
#include "outdoor/geo_anchor.h"

#include <cmath>

#include "ar_stories/kg_node.h"
#include "platform/engine/math.h"
#include "platform/engine/text_format.h"

namespace vesk {

// The separate float overload matters: widened to double first, 0.1f would be written as
// 0.10000000149011612 instead of 0.1.
std::string FormatStoredCoordinate(float value) {
    return FormatRoundTrip(value);
}

std::string FormatStoredCoordinate(double value) {
    return FormatRoundTrip(value);
}

std::string FormatGeoAnchorID(float latitude, float longitude, double altitude) {
    std::string id(kGeoAnchorMark);
    id += FormatStoredCoordinate(latitude);
    id += "Lon";
    id += FormatStoredCoordinate(longitude);
    id += "Alt";
    id += FormatStoredCoordinate(altitude);
    return id;
}

std::optional<double> ReadStoredCoordinate(std::string_view text) {
    const std::optional<double> value = ParseGeneralNumber(text);
    if (!value) return std::nullopt;
    const float narrowed = static_cast<float>(*value);
    if (!std::isfinite(narrowed)) return std::nullopt;
    return static_cast<double>(narrowed);
}

std::optional<GeoPlace> StoredGeoPlace(const KGNode& node) {
    // The identifier serves as a marker here; its numbers are not parsed. One unreadable field
    // drops the whole place, so no coordinate falls back to zero.
    if (node.anchor_id.find(kGeoAnchorMark) == std::string::npos) return std::nullopt;
    const auto latitude = ReadStoredCoordinate(node.anchor_lat);
    const auto longitude = ReadStoredCoordinate(node.anchor_lon);
    const auto altitude = ReadStoredCoordinate(node.anchor_alt);
    if (!latitude || !longitude || !altitude) return std::nullopt;
    return GeoPlace{*latitude, *longitude, *altitude};
}

Quat HostedAnchorRotation(double heading) {
    // A heading of 0 gives a turn of 180 degrees, 90 gives 90, and 270 gives -90.
    return AngleAxis(180.0f - static_cast<float>(heading), Vec3(0, 1, 0));
}

std::string AccuracyReadout(const GeospatialPose& pose, std::string_view lineSeparator) {
    std::string text = "Horizontal Accuracy: " + FormatFixed(pose.horizontalAccuracy, 6) + "m";
    text += lineSeparator;
    text += "Vertical Accuracy: " + FormatFixed(pose.verticalAccuracy, 2) + "m";
    text += lineSeparator;
    text += "Orientation Yaw Accuracy: " + FormatFixed(pose.orientationYawAccuracy, 1) + "\u00b0";
    return text;
}

}  // namespace vesk
