/*
 * Assembles the indoor scene from the shared AR frame and controls, then adds the story client,
 * the scene controller and the scenario controller that drives it. The parts are joined by plain
 * pointers between objects of the same scene.
 */
#include "indoor/indoor_scene.h"

#include "ar_stories/ar_scene_controls.h"
#include "ar_stories/hotspot_templates.h"
#include "ar_stories/kg_scene_ui.h"
#include "ar_stories/minimap.h"
#include "indoor/indoor_app_controller.h"
#include "indoor/indoor_scene_controller.h"
#include "platform/ar/ar_map_quality_indicator.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/scene_object.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/strapi_api.h"
#include "story_view/story_detail_panel.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;

void BuildIndoorScene(Scene& scene) {
    const ARSceneFrame frame = BuildARSceneFrame(scene);
    const ARRig& rig = frame.rig;
    SceneObject& canvas = *frame.canvas;

    ARSceneControls controls = BuildARSceneControls(scene, canvas, /*withOkButton=*/true);

    auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
    // The client reports through the same snackbar as the rest of the screen.
    strapi.snackbarTextManager = controls.snackbar;

    // The scene wakes its components once it is built: every reference below is set by then.
    auto& controller = scene.CreateObject("IndoorController").AddComponent<IndoorSceneController>();
    controller.HoldARManagers(rig);
    controller.storyHotspotTemplate = BuildStoryHotspot;
    controller.placeHotspotTemplate = BuildPlaceHotspot;
    controller.anchorMarkerTemplate = BuildAnchorMarker;
    controller.mapQualityIndicatorTemplate = BuildMapQualityIndicator;
    controller.moveToolTemplate = BuildMoveTool;

    BuildKGSceneParts(scene, canvas, *frame.titles, controller, strapi, controls, DetailPanelVariant::Indoor);

    // Set before the copy on the next line: the controller keeps its own ARSceneControls, so a
    // later change to this local would not reach it. Its Awake wires the presses from that copy.
    controls.BackButton = &frame.back->gameObject();
    controller.controls = controls;

    auto& app = scene.CreateObject("IndoorAppController").AddComponent<IndoorAppController>();
    app.indoorSceneController = &controller;
    app.minimap = frame.minimap;
}

}  // namespace vesk
