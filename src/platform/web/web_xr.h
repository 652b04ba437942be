#pragma once
// The AR framework on the browser's WebXR: an immersive-ar session with the
// hit-test, anchors, plane-detection, dom-overlay and camera-access features
// where the browser grants them (web_xr.js runs the session in the page).
//
// - Session states: CheckingAvailability while the browser is asked,
//   Unsupported without immersive-ar, Ready until the visitor taps "Enter AR"
//   (shown while an AR scene is open; browsers start a session only from a
//   gesture), SessionInitializing until the viewer is tracked, then
//   SessionTracking. A session that ends (the visitor left it) is Ready again.
// - The camera: the viewer's pose and the view's vertical field of view.
//   WebXR's space is right-handed (-Z ahead); session space here is the
//   app's left-handed one (+Z ahead): z and the quaternion's x, y turn over.
// - Planes: the runtime's detected planes; without plane detection, planes
//   grown from the hits of hit-test rays fanned out from the viewer
//   (HitTestPlanes). Raycasts meet those planes.
// - Local anchors: XR anchors (their pose follows the runtime; tracking is
//   lost while the runtime loses them); where the browser makes none, the
//   pose stays where it was placed in the session's space.
// - The camera image: raw camera access where granted, else the rear
//   camera's stream, rows from the top.
// The Earth and the cloud anchors are installed over it by the app
// (web_geospatial.h, platform/geo/server_cloud_anchors.h), which ask for the
// installed framework each time.
#include <string>

namespace vesk {

class Engine;

// Asks the browser whether it offers immersive-ar; the answer comes from the
// browser's event loop (after three seconds at most) to the app's
// `vesk_web_xr_probed(int supported)`.
void ProbeWebXR();

// Installs the WebXR framework in place of the simulated one. The simulated
// AR installed before stays alive behind it for the fallbacks that still
// refer to it (location, compass and Earth where the browser gives none).
void InstallWebXR(Engine& engine, bool supported);

// Whether a session runs: the app's frames then come from the session's
// frame loop, drawn into its layer over the camera's picture.
bool WebXRSessionRunning();
// The session layer's drawing size (pixels) and its pixels per CSS pixel of
// where touches land.
void WebXRDrawingSize(int& width, int& height, double& pixelRatio);
// Whether an AR scene is open: the page shows "Enter AR" while no session runs.
void SetWebXRWanted(bool wanted);

}  // namespace vesk
