#pragma once
// The "Record" scene: the AR camera with its picture and the detected
// planes; a tap on a plane places the anchor to host. Controls: Host anchor,
// Resolve and Clear for the cloud anchor; Record, Stop and Send for the
// capture; Back. The pictures taken, the bytes sent and the snackbar tell
// how it goes.
#include "platform/engine/scene.h"

namespace vesk {

inline constexpr const char* kRecordSceneName = "Record";
// The processing server's address in the deployment configuration.
inline constexpr const char* kCaptureServerUrlKey = "capture_server_url";
inline constexpr const char* kDefaultCaptureServerUrl = "http://127.0.0.1:5000";

void BuildRecordScene(Scene& scene);

// The marker shown at the placed anchor ("CaptureAnchorMarker").
SceneObject& BuildCaptureAnchorMarker(Scene& scene, SceneObject* parent);

}  // namespace vesk
