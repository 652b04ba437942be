/*
 * Builds the capture scene in code and wires its parts by pointer. The order follows those
 * pointers: the AR rig and the snackbar come first because the anchor manager, the placement
 * manager and the recording controller are handed them, and the progress view comes last because
 * it needs the controller and the finished widgets. The buttons call straight into the anchor
 * manager and the controller. Nothing is reported back to the widgets from there; the progress
 * view reads the controller and updates them.
 */
#include "capture/record_scene.h"

#include "ar_stories/ar_placement_manager.h"
#include "capture/ar_cloud_anchor_manager.h"
#include "capture/capture_progress_view.h"
#include "capture/record_scene_controller.h"
#include "platform/ar/ar_rig.h"
#include "platform/ar/object_reporter.h"
#include "platform/engine/engine.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene_object.h"
#include "shell/home_page.h"
#include "shell/snackbar_text_manager.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;

namespace {

// Strips all trailing slashes, so a configured value ending in "//" still gives a single slash
// before "upload". The empty test has to come first, since back() must not be called on an empty
// string.
std::string CaptureServerUrl(const Engine& engine) {
    std::string url = engine.deployment().Value(kCaptureServerUrlKey, kDefaultCaptureServerUrl);
    // "/upload" is appended to it.
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// Places a button by its offset from the middle of the canvas's bottom edge. Buttons are 320 wide,
// so the columns at -350, 0 and 350 leave gaps of 30; they are 130 tall, so the rows at 190 and
// 350 are 30 apart as well.
Button& RowButton(Scene& scene, SceneObject& canvas, const std::string& name, const std::string& caption, float x,
                  float y, Vec4 color) {
    Button& b = CreateButton(scene, canvas, name, caption, {0, 0}, {320, 130}, color, 42);
    Pin(b.gameObject(), {0.5f, 0}, {0.5f, 0}, {x, y});
    return b;
}

}  // namespace

// Serves as the template for both the placed and the resolved anchor, so a change here shows in
// both.
SceneObject& BuildCaptureAnchorMarker(Scene& scene, SceneObject* parent) {
    Scene::BuildScope build(scene);
    SceneObject& marker = scene.CreateObject("CaptureAnchorMarker", parent);
    marker.localScale = {0.1f, 0.01f, 0.1f};  // a disc 10 cm across
    auto& disc = marker.AddComponent<MeshRenderer>();
    disc.SetPrimitive(PrimitiveType::Cylinder);
    disc.color = {0.95f, 0.3f, 0.25f, 1};
    SceneObject& pin = scene.CreateObject("CaptureAnchorPin", &marker);
    // The parent's scale multiplies this one: 0.2 * 0.1 = 0.02 across. The cylinder primitive is 2
    // units tall, so 2 * 7.5 * 0.01 = 0.15 in height. Changing the disc's scale therefore changes
    // the pin too.
    pin.localScale = {0.2f, 7.5f, 0.2f};  // 2 cm thick, 15 cm tall, on the disc
    // Half the pin's height in the disc's own units (7.5 * 0.01 = 0.075), which puts the pin's
    // foot at the disc's centre instead of its middle.
    pin.localPosition = {0, 7.5f, 0};
    auto& stem = pin.AddComponent<MeshRenderer>();
    stem.SetPrimitive(PrimitiveType::Cylinder);
    stem.color = {0.95f, 0.95f, 0.95f, 1};
    marker.AddComponent<ObjectReporter>();
    return marker;
}

void BuildRecordScene(Scene& scene) {
    ARRig rig = BuildARRig(scene);

    SceneObject& canvas = CreateCanvas(scene);
    // The top bar keeps the title readable over the camera image; the hint's
    // band starts where it ends.
    UIImage& topBar = CreatePanel(scene, canvas, "TopBar", colors::kScrim);
    {
        auto* rt = topBar.gameObject().GetComponent<RectTransform>();
        // Both anchors lie on the top edge and span the full width, so a sizeDelta of 0 in x adds
        // nothing to the width, while 170 in y is the bar's height.
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        rt->sizeDelta = {0, 170};
    }
    // Only a backdrop: it must not catch taps itself.
    topBar.raycastTarget = false;
    auto& home = scene.CreateObject("HomePage").AddComponent<HomePage>();
    Button& back = CreateBackButton(scene, canvas, "SwitchToHome");
    // The listener captures home by reference, so it is registered with home's lifetime; the other
    // buttons do the same through bind below.
    back.onClick.AddListener(home.lifetime(), [&home] { home.SwitchToHome(); });
    Text& title = CreateLabel(scene, canvas, "Title", "Capture", {0, 0}, {400, 100}, 52, TextAlignment::Center);
    title.bold = true;
    PinTop(title.gameObject(), 50);
    // Labels over the camera picture sit on a dark band, readable over any scene.
    UIImage& hintBand = CreatePanel(scene, canvas, "HintPanel", colors::kScrim, {0, 0}, {1000, 110});
    hintBand.cornerRadius = 16;
    hintBand.raycastTarget = false;
    PinTop(hintBand.gameObject(), 170);
    Text& hint = CreateLabel(scene, hintBand.gameObject(), "Hint",
                             "Tap a surface to place the anchor, host it, then record and send.", {0, 0}, {960, 110},
                             34, TextAlignment::Center, colors::kText);
    hint.gameObject().GetComponent<RectTransform>()->StretchToParent(20, 0, 20, 0);

    Text& snackbarText = CreateSnackbarText(scene, canvas);
    auto& snackbar = snackbarText.gameObject().AddComponent<SnackbarTextManager>();
    snackbar.snackBarText = &snackbarText;

    auto& anchors = scene.CreateObject("ARCloudAnchorManager").AddComponent<ARCloudAnchorManager>();
    anchors.snackbarTextManager = &snackbar;
    anchors.arCamera = rig.camera;
    anchors.aRAnchorManager = rig.anchorManager;
    anchors.resolvedAnchorMarkerTemplate = BuildCaptureAnchorMarker;

    auto& placement = scene.CreateObject("ARPlacementManager").AddComponent<ARPlacementManager>();
    placement.snackbarTextManager = &snackbar;
    placement.arRaycastManager = rig.raycastManager;
    placement.arAnchorManager = rig.anchorManager;
    // Placement gets the very manager that the Host button uses, so a placed anchor and the
    // hosting meet in one object.
    placement.arCloudAnchorManager = &anchors;
    placement.anchorMarkerTemplate = BuildCaptureAnchorMarker;

    auto& controller = scene.CreateObject("RecordSceneController").AddComponent<RecordSceneController>();
    // The object is passed, not the component: the controller looks up the SnackbarTextManager on
    // it in Start, so that component has to be there already.
    controller.SnackBar = &snackbarText.gameObject();
    controller.aRCloudAnchorManager = &anchors;
    controller.arCamera = rig.cameraObject;
    // Has to be set before the controller's Start runs, which uses it for the server check.
    controller.SERVER_URL = CaptureServerUrl(scene.engine());

    // Bottom up, above the snackbar: the capture's controls, the cloud
    // anchor's, then what the capture has come to.
    const float captureRow = 190, anchorRow = 350, statusRow = 500;
    // The owner has to be the component that fn captures, because its lifetime is what the
    // listener is tied to.
    auto bind = [](Button& b, Component& owner, std::function<void()> fn) {
        b.onClick.AddListener(owner.lifetime(), std::move(fn));
    };
    bind(RowButton(scene, canvas, "StartRecording", "Record", -350, captureRow, colors::kDanger), controller,
         [&controller] { controller.StartRecording(); });
    bind(RowButton(scene, canvas, "StopRecording", "Stop", 0, captureRow, colors::kSurfaceRaised), controller,
         [&controller] { controller.StopRecording(); });
    bind(RowButton(scene, canvas, "SendDataToServer", "Send", 350, captureRow, colors::kAccent), controller,
         [&controller] { controller.SendDataToServer(); });
    bind(RowButton(scene, canvas, "HostAnchor", "Host anchor", -350, anchorRow, colors::kSurfaceRaised), anchors,
         [&anchors] { anchors.HostAnchor(); });
    bind(RowButton(scene, canvas, "ResolveAnchor", "Resolve", 0, anchorRow, colors::kSurfaceRaised), anchors,
         [&anchors] { anchors.ResolveAnchor(); });
    bind(RowButton(scene, canvas, "ClearAnchor", "Clear", 350, anchorRow, colors::kSurfaceRaised), anchors,
         [&anchors] { anchors.ClearAnchor(); });

    UIImage& statusBand = CreatePanel(scene, canvas, "RecordingStatusPanel", colors::kScrim, {0, 0}, {1000, 76});
    statusBand.cornerRadius = 16;
    statusBand.raycastTarget = false;
    // The status band stands 80 above the upload bar, which is 64 tall, leaving 16 between them.
    Pin(statusBand.gameObject(), {0.5f, 0}, {0.5f, 0}, {0, statusRow + 80});
    Text& pictures = CreateLabel(scene, statusBand.gameObject(), "RecordingStatus", "", {0, 0}, {1000, 76}, 38,
                                 TextAlignment::Center);
    pictures.gameObject().GetComponent<RectTransform>()->StretchToParent();
    // Hidden until the progress view has a line to show; the upload bar below starts hidden for
    // the same reason.
    statusBand.gameObject().SetActive(false);
    UIImage& bar = CreatePanel(scene, canvas, "UploadProgress", colors::kSurface, {0, 0}, {1000, 64});
    bar.cornerRadius = 12;
    Pin(bar.gameObject(), {0.5f, 0}, {0.5f, 0}, {0, statusRow});
    UIImage& fill = CreatePanel(scene, bar.gameObject(), "UploadProgressFill", colors::kAccent);
    fill.raycastTarget = false;
    auto* fillRect = fill.gameObject().GetComponent<RectTransform>();
    // Both anchors start at the left edge, so the fill has no width. The progress view moves only
    // anchorMax.x: with sizeDelta at 0, a share of 0.25 covers 250 of the bar's 1000 units.
    fillRect->SetAnchors({0, 0}, {0, 1});
    fillRect->pivot = {0, 0.5f};
    fillRect->sizeDelta = {0, 0};
    fillRect->anchoredPosition = {0, 0};
    // A child of the bar, not of the fill, so the text spans the whole bar however little has been
    // sent.
    Text& sent =
        CreateLabel(scene, bar.gameObject(), "UploadProgressText", "", {0, 0}, {1000, 64}, 32, TextAlignment::Center);
    sent.gameObject().GetComponent<RectTransform>()->StretchToParent();
    bar.gameObject().SetActive(false);

    // Lives on an object of its own: it switches the status band and the bar off, and has to keep
    // running to switch them on again.
    auto& view = scene.CreateObject("CaptureProgressView").AddComponent<CaptureProgressView>();
    view.controller = &controller;
    view.picturesText = &pictures;
    view.picturesPanel = &statusBand.gameObject();
    view.uploadBar = &bar.gameObject();
    view.uploadFill = fillRect;
    view.uploadText = &sent;
}

}  // namespace vesk
