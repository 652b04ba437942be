#pragma once
// The simulated AR world as a file describes it: the room's planes and
// feature points, where the camera starts, where the world lies on the Earth,
// the timings of the simulated services and the faults to inject. See
// docs/sim_ar_world.md for the file format; every member is optional and the
// defaults make the default world (a floor and a wall at the map's default
// position).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ar/ar_types.h"
#include "platform/engine/math.h"
#include "platform/engine/result.h"
#include "platform/services/location.h"

namespace vesk {

struct SimPlaneDesc {
    std::string name;
    Vec3 center{0};
    Vec3 normal{0, 1, 0};
    // Outline (x, z) in the plane's frame: +Y the normal, +Z the world's up
    // direction along the plane (world +Z for horizontal planes).
    std::vector<Vec2> polygon;
};

struct SimARFaults {
    std::optional<ARSessionState> sessionState;  // the session stays in this state
    std::optional<CloudAnchorState> hostError;   // every host ends in this state
    std::optional<CloudAnchorState> resolveError;
    bool anchorAttachFails = false;
    FeatureSupported geospatialSupport = FeatureSupported::Supported;
    std::optional<TrackingState> earthTracking;  // forced Earth tracking state
    bool locationDisabled = false;               // the user switched location off
    bool locationFails = false;                  // the service fails to start
    bool noCameraImage = false;
};

struct SimARWorldDesc {
    std::string source = "default world";  // the file, for messages

    // Geographic origin: the world origin's place and the compass heading of
    // the world's +Z axis (degrees clockwise from north).
    double latitude = 44.39123;
    double longitude = 8.980497;
    double altitude = 0;
    double heading = 0;

    // Camera start: world position, yaw (Euler y) and pitch (Euler x, positive
    // looks down), vertical field of view.
    Vec3 cameraPosition{0, 1.5f, 0};
    float cameraYaw = 0;
    float cameraPitch = 0;
    float fieldOfView = 60;

    std::vector<SimPlaneDesc> planes;
    std::vector<Vec3> featurePoints;
    float featurePointSpacing = 0.5f;  // points generated on every plane; 0 for none

    float detectionRange = 8;       // metres
    float detectionSeconds = 0.5f;  // in view this long, a plane is found
    double sessionStartSeconds = 0.5;

    double hostSeconds = 2;
    double resolveSeconds = 1;
    std::string cloudStoreFile = "sim_cloud_anchors.json";  // in the data directory

    double earthTrackingSeconds = 1;  // after geospatial mode is switched on
    double horizontalAccuracy = 1.5;
    double verticalAccuracy = 2;
    double yawAccuracy = 5;
    double headingAccuracy = 5;

    double locationStartSeconds = 0;  // the first fix comes with the next frame
    float locationAccuracy = 5;

    int imageWidth = 640;
    int imageHeight = 480;

    SimARFaults faults;
};

// The world without a file: a floor and a wall in front of the camera.
SimARWorldDesc DefaultSimARWorld();

// Reads a world; the error names the file and, where it helps, the member at fault.
Result<SimARWorldDesc> ParseSimARWorld(std::string_view json, const std::string& sourceName);
Result<SimARWorldDesc> LoadSimARWorld(const std::string& path);
// The world of a --world option: the file, or the default world when `path` is empty.
Result<SimARWorldDesc> LoadWorldOption(const std::string& path);

}  // namespace vesk
