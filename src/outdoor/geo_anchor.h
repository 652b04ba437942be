#pragma once
// A story's geographic place as the outdoor scene writes and reads it: the
// geospatial anchor identifier "Lat<latitude>Lon<longitude>Alt<altitude>",
// the three coordinates stored beside it as texts, the turn given to a newly
// hosted anchor, and the accuracy readout of the camera's geospatial pose.
//
// Latitude and longitude are 32-bit floats from the moment they are hosted;
// every text holds the shortest form that reads back as the very same number,
// so a place stored and read again moves by nothing more than that narrowing.
#include <optional>
#include <string>
#include <string_view>

#include "platform/ar/ar_types.h"

namespace vesk {

struct KGNode;

inline constexpr std::string_view kGeoAnchorMark = "Lat";

struct GeoPlace {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
};

// "Lat10.5Lon-3.25Alt100" for 10.5, -3.25 and 100.
std::string FormatGeoAnchorID(float latitude, float longitude, double altitude);
// The text a hosted coordinate is stored as.
std::string FormatStoredCoordinate(float value);
std::string FormatStoredCoordinate(double value);

// A stored coordinate read as a 32-bit float and widened again: a whole
// decimal number with a point as separator (an exponent allowed, blanks
// around it ignored). Nothing for an empty text, any other text, or a number
// beyond the 32-bit range.
std::optional<double> ReadStoredCoordinate(std::string_view text);

// Where a story stands: only when its anchor identifier holds "Lat" and its
// latitude, longitude and altitude all read.
std::optional<GeoPlace> StoredGeoPlace(const KGNode& node);

// The rotation of a newly hosted anchor: (180 - heading) degrees about the
// world's up axis, the heading taken as a 32-bit float.
Quat HostedAnchorRotation(double heading);

// "Horizontal Accuracy: 1.500000m\nVertical Accuracy: 2.00m\nOrientation Yaw
// Accuracy: 12.3°" (6, 2 and 1 decimals, lines apart by `lineSeparator`).
std::string AccuracyReadout(const GeospatialPose& pose, std::string_view lineSeparator = "\n");

}  // namespace vesk
