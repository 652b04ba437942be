#include "indoor/indoor_scene.h"

#include "ar_stories/ar_scene_controls.h"
#include "ar_stories/hotspot_templates.h"
#include "ar_stories/hotspot_titles.h"
#include "ar_stories/kg_scene_ui.h"
#include "ar_stories/minimap.h"
#include "ar_stories/minimap_ui.h"
#include "ar_stories/story_models.h"
#include "story_view/story_detail_panel.h"
#include "indoor/indoor_app_controller.h"
#include "indoor/indoor_scene_controller.h"
#include "platform/ar/ar_map_quality_indicator.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/collider_tap.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/strapi_api.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;

void BuildIndoorScene(Scene& scene) {
    ARRig rig = BuildARRig(scene);
    scene.CreateObject("TapRouter").AddComponent<ColliderTapRouter>();

    SceneObject& canvas = CreateCanvas(scene);
    // The hotspots' titles, first on the canvas so every control draws over them.
    SceneObject& titles = CreateRect(scene, canvas, "HotspotTitles");
    titles.GetComponent<RectTransform>()->StretchToParent();
    Button& back = CreateBackButton(scene, canvas, "BackButton");
    Minimap& minimap = BuildMinimap(scene, canvas);

    ARSceneControls controls = BuildARSceneControls(scene, canvas);
    SnackbarTextManager& snackbar = *controls.snackbar;
    Button& host = BuildActionButton(scene, canvas, "HostButton", "Host");
    Button& ok = BuildActionButton(scene, canvas, "OkButton", "Ok");
    Button& kgSetting = BuildActionButton(scene, canvas, "KGSettingButton", "Choose story");

    auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
    strapi.snackbarTextManager = &snackbar;

    // The scene wakes its components once it is built: every reference below is set by then.
    auto& controller = scene.CreateObject("IndoorController").AddComponent<IndoorSceneController>();
    controller.strapiAPI = &strapi;
    controller.snackbar = &snackbar;
    controller.models = DefaultStoryModels();
    controller.sessionOrigin = rig.origin;
    controller.anchorManager = rig.anchorManager;
    controller.planeManager = rig.planeManager;
    controller.raycastManager = rig.raycastManager;
    controller.storyHotspotTemplate = BuildStoryHotspot;
    controller.placeHotspotTemplate = BuildPlaceHotspot;
    controller.anchorMarkerTemplate = BuildAnchorMarker;
    controller.mapQualityIndicatorTemplate = BuildMapQualityIndicator;
    controller.moveToolTemplate = BuildMoveTool;

    BuildNodeList(scene, canvas, controller);
    PlaceNodeListBetweenPanelAndActions(controller);
    PlaceSaveButtonAboveActions(controller);
    BuildHotspotInfoBox(scene, canvas, controller, /*bindButtons=*/false);
    BuildStoryTab(scene, canvas, controller, strapi, DetailPanelVariant::Indoor);
    BuildNearbyStoriesNotice(scene, canvas, controller, strapi);

    controller.SnackBar = controls.snackBar;
    controller.HostButton = &host.gameObject();
    controller.KGSettingButton = &kgSetting.gameObject();
    controller.OkButton = &ok.gameObject();
    controller.BackButton = &back.gameObject();
    controller.HotspotCloseButton = controller.inf->FindChild("HotspotCloseButton");
    controller.HotspotReadMoreButton = controller.inf->FindChild("HotspotReadMoreButton");
    controller.PlaceToggle = &controls.placeToggle->gameObject();
    controller.StoryToggle = &controls.storyToggle->gameObject();
    controller.PlaneToggle = &controls.planeToggle->gameObject();
    controller.KGSettingPanel = controls.kgSettingPanel;
    controller.PlusIcon = controls.plusIcon;
    controller.PlusIconText = controls.plusIconText;
    controller.hideCuratorTools =
        KGSceneController::CuratorToolsHiddenBy(scene.engine().deployment().Value(KGSceneController::kHideCuratorToolsKey, ""));
    controller.curatorTools = {controller.PlaneToggle, controller.PlusIcon, controller.PlusIconText};
    auto& hotspotTitles = titles.AddComponent<HotspotTitles>();
    hotspotTitles.controller = &controller;
    hotspotTitles.canvas = &titles;

    auto& app = scene.CreateObject("IndoorAppController").AddComponent<IndoorAppController>();
    app.indoorSceneController = &controller;
    app.minimap = &minimap;
}

}  // namespace vesk
