/*
 * Assembles the outdoor AR scene and joins its parts by pointers. A shared frame supplies the rig,
 * canvas, back button and minimap; the overlay, controls, story client and scene controller are
 * added to it in turn. The scenario controller is made last and pointed at the scene controller,
 * through which it reaches the rest of the screen.
 */
#include "outdoor/outdoor_scene.h"

#include "ar_stories/ar_scene_controls.h"
#include "ar_stories/hotspot_templates.h"
#include "ar_stories/kg_scene_ui.h"
#include "ar_stories/minimap.h"
#include "outdoor/outdoor_app_controller.h"
#include "outdoor/outdoor_scene_controller.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/ui_rect.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/strapi_api.h"
#include "story_view/story_detail_panel.h"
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
    // The label is 600 by 150 in a panel of 640 by 170, which leaves a margin of 20 at the sides
    // and 10 above and below.
    Text& text = CreateLabel(scene, panel.gameObject(), "InfoText", "", {0, 0}, {600, 150}, 32, TextAlignment::Left,
                             colors::kText);
    // Shown once the Earth is tracked.
    panel.gameObject().SetActive(false);
    panelOut = &panel.gameObject();
    return text;
}

}  // namespace

void BuildOutdoorScene(Scene& scene) {
    const ARSceneFrame frame = BuildARSceneFrame(scene);
    const ARRig& rig = frame.rig;
    SceneObject& canvas = *frame.canvas;

    // What a visitor sees over the camera while browsing; the curator's steps hide it.
    SceneObject& overlay = CreateRect(scene, canvas, "ARViewCanvas");
    overlay.GetComponent<RectTransform>()->StretchToParent();
    SceneObject* infoPanel = nullptr;
    Text& infoText = BuildAccuracyReadout(scene, overlay, infoPanel);

    // Made before the story client, which takes its snackbar from here, and before the story
    // parts, which are handed these controls.
    ARSceneControls controls = BuildARSceneControls(scene, canvas, /*withOkButton=*/false);

    auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
    strapi.snackbarTextManager = controls.snackbar;

    // The scene wakes its components once it is built: every reference below is set by then.
    auto& controller = scene.CreateObject("OutdoorController").AddComponent<OutdoorSceneController>();
    controller.HoldARManagers(rig);
    controller.earthManager = rig.earthManager;
    controller.extensions = rig.extensions;
    // The templates are only handed over here. The controller instantiates a hotspot for a story
    // once its anchor exists, and a fresh marker and move tool when a tap hits a plane.
    controller.storyHotspotTemplate = BuildStoryHotspot;
    controller.anchorMarkerTemplate = BuildAnchorMarker;
    controller.moveToolTemplate = BuildMoveTool;

    BuildKGSceneParts(scene, canvas, *frame.titles, controller, strapi, controls, DetailPanelVariant::Outdoor);

    controller.InfoPanel = infoPanel;
    controller.InfoText = &infoText;
    controls.BackButton = &frame.back->gameObject();
    // This assignment copies the controls, so the back button has to be filled in first; a later
    // change to the local `controls` would not reach the controller.
    controller.controls = controls;
    controller.MinimapParent = &frame.minimap->gameObject();
    controller.ARViewCanvas = &overlay;

    auto& app = scene.CreateObject("OutdoorAppController").AddComponent<OutdoorAppController>();
    app.outdoorSceneController = &controller;
    // The scene controller was given the minimap's object, to show and hide it; the scenario
    // controller gets the component itself, to advance it.
    app.minimap = frame.minimap;
}

}  // namespace vesk
