#include "outdoor/outdoor_scene.h"

#include "ar_stories/ar_scene_controls.h"
#include "ar_stories/hotspot_templates.h"
#include "ar_stories/hotspot_titles.h"
#include "ar_stories/kg_scene_ui.h"
#include "ar_stories/minimap.h"
#include "ar_stories/minimap_ui.h"
#include "ar_stories/story_models.h"
#include "story_view/story_detail_panel.h"
#include "outdoor/outdoor_app_controller.h"
#include "outdoor/outdoor_scene_controller.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/collider_tap.h"
#include "platform/ui/ui_rect.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/strapi_api.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;

namespace {

// The accuracy readout: three lines under the back button.
Text& BuildAccuracyReadout(Scene& scene, SceneObject& overlay, SceneObject*& panelOut) {
    UIImage& panel = CreatePanel(scene, overlay, "InfoPanel", Vec4(0.08f, 0.10f, 0.15f, 0.78f), {0, 0}, {640, 170});
    panel.cornerRadius = 22;
    panel.raycastTarget = false;
    Pin(panel.gameObject(), {0, 1}, {0, 1}, {32, -180});
    Text& text = CreateLabel(scene, panel.gameObject(), "InfoText", "", {0, 0}, {600, 150}, 32, TextAlignment::Left,
                             colors::kText);
    // Shown once the Earth is tracked.
    panel.gameObject().SetActive(false);
    panelOut = &panel.gameObject();
    return text;
}

}  // namespace

void BuildOutdoorScene(Scene& scene) {
    ARRig rig = BuildARRig(scene);
    scene.CreateObject("TapRouter").AddComponent<ColliderTapRouter>();

    SceneObject& canvas = CreateCanvas(scene);
    // The hotspots' titles, first on the canvas so every control draws over them.
    SceneObject& titles = CreateRect(scene, canvas, "HotspotTitles");
    titles.GetComponent<RectTransform>()->StretchToParent();
    Button& back = CreateBackButton(scene, canvas, "BackButton");
    Minimap& minimap = BuildMinimap(scene, canvas);

    // What a visitor sees over the camera while browsing; the curator's steps hide it.
    SceneObject& overlay = CreateRect(scene, canvas, "ARViewCanvas");
    overlay.GetComponent<RectTransform>()->StretchToParent();
    SceneObject* infoPanel = nullptr;
    Text& infoText = BuildAccuracyReadout(scene, overlay, infoPanel);

    ARSceneControls controls = BuildARSceneControls(scene, canvas);
    SnackbarTextManager& snackbar = *controls.snackbar;
    Button& host = BuildActionButton(scene, canvas, "HostButton", "Host");
    Button& kgSetting = BuildActionButton(scene, canvas, "KGSettingButton", "Choose story");

    auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
    strapi.snackbarTextManager = &snackbar;

    // The scene wakes its components once it is built: every reference below is set by then.
    auto& controller = scene.CreateObject("OutdoorController").AddComponent<OutdoorSceneController>();
    controller.strapiAPI = &strapi;
    controller.snackbar = &snackbar;
    controller.models = DefaultStoryModels();
    controller.sessionOrigin = rig.origin;
    controller.anchorManager = rig.anchorManager;
    controller.raycastManager = rig.raycastManager;
    controller.planeManager = rig.planeManager;
    controller.earthManager = rig.earthManager;
    controller.extensions = rig.extensions;
    controller.storyHotspotTemplate = BuildStoryHotspot;
    controller.anchorMarkerTemplate = BuildAnchorMarker;
    controller.moveToolTemplate = BuildMoveTool;

    BuildNodeList(scene, canvas, controller);
    PlaceNodeListBetweenPanelAndActions(controller);
    PlaceSaveButtonAboveActions(controller);
    BuildHotspotInfoBox(scene, canvas, controller, /*bindButtons=*/false);
    BuildStoryTab(scene, canvas, controller, strapi, DetailPanelVariant::Outdoor);
    BuildNearbyStoriesNotice(scene, canvas, controller, strapi);

    controller.SnackBar = controls.snackBar;
    controller.InfoPanel = infoPanel;
    controller.InfoText = &infoText;
    controller.HostButton = &host.gameObject();
    controller.KGSettingButton = &kgSetting.gameObject();
    controller.BackButton = &back.gameObject();
    controller.HotspotCloseButton = controller.inf->FindChild("HotspotCloseButton");
    controller.HotspotReadMoreButton = controller.inf->FindChild("HotspotReadMoreButton");
    controller.PlaceToggle = &controls.placeToggle->gameObject();
    controller.StoryToggle = &controls.storyToggle->gameObject();
    controller.PlaneToggle = &controls.planeToggle->gameObject();
    controller.KGSettingPanel = controls.kgSettingPanel;
    controller.MinimapParent = &minimap.gameObject();
    controller.ARViewCanvas = &overlay;
    controller.PlusIcon = controls.plusIcon;
    controller.PlusIconText = controls.plusIconText;
    controller.hideCuratorTools =
        KGSceneController::CuratorToolsHiddenBy(scene.engine().deployment().Value(KGSceneController::kHideCuratorToolsKey, ""));
    controller.curatorTools = {controller.PlaneToggle, controller.PlusIcon, controller.PlusIconText};
    auto& hotspotTitles = titles.AddComponent<HotspotTitles>();
    hotspotTitles.controller = &controller;
    hotspotTitles.canvas = &titles;

    auto& app = scene.CreateObject("OutdoorAppController").AddComponent<OutdoorAppController>();
    app.outdoorSceneController = &controller;
    app.minimap = &minimap;
}

}  // namespace vesk
