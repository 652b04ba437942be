#include "indoor/indoor_scene.h"

#include "ar_stories/hotspot_templates.h"
#include "ar_stories/kg_scene_ui.h"
#include "ar_stories/minimap.h"
#include "ar_stories/minimap_ui.h"
#include "ar_stories/story_models.h"
#include "browsing/story_detail_panel.h"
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

namespace {

// The slot at the bottom right, above the snackbar, that the host, Ok and
// story-choice buttons take in turn.
constexpr Vec2 kActionSlot{-32, 190};
constexpr Vec2 kActionSize{400, 110};

Button& ActionButton(Scene& scene, SceneObject& canvas, const std::string& name, const std::string& caption) {
    Button& b = CreateButton(scene, canvas, name, caption, {0, 0}, kActionSize);
    Pin(b.gameObject(), {1, 0}, {1, 0}, kActionSlot);
    return b;
}

}  // namespace

void BuildIndoorScene(Scene& scene) {
    ARRig rig = BuildARRig(scene);
    scene.CreateObject("TapRouter").AddComponent<ColliderTapRouter>();

    SceneObject& canvas = CreateCanvas(scene);
    Button& back = CreateBackButton(scene, canvas, "BackButton");
    Minimap& minimap = BuildMinimap(scene, canvas);

    Text& snackbarText = CreateSnackbarText(scene, canvas);
    SceneObject& snackbarBar = *snackbarText.gameObject().parent();
    auto& snackbar = snackbarBar.AddComponent<SnackbarTextManager>();
    snackbar.snackBarText = &snackbarText;

    // Plane display and its hint, bottom left.
    Toggle& planeToggle = CreateToggle(scene, canvas, "PlaneToggle", "Show planes", {0, 0}, {470, 110});
    Pin(planeToggle.gameObject(), {0, 0}, {0, 0}, {32, 190});
    UIImage& plus = CreatePanel(scene, canvas, "PlusIcon", colors::kAccent, {0, 0}, {90, 90});
    plus.cornerRadius = 45;
    plus.raycastTarget = false;
    Pin(plus.gameObject(), {0, 0}, {0, 0}, {32, 330});
    Text& plusMark = CreateLabel(scene, plus.gameObject(), "PlusIconMark", "+", {0, 4}, {90, 90}, 64);
    plusMark.bold = true;
    plusMark.richText = false;  // a sign, never a story's markup
    // Over the camera image the hint's words keep a dark card under them.
    UIImage& plusHint = CreatePanel(scene, canvas, "PlusIconText", colors::kScrim, {0, 0}, {500, 90});
    plusHint.cornerRadius = 20;
    plusHint.raycastTarget = false;
    Pin(plusHint.gameObject(), {0, 0}, {0, 0}, {140, 330});
    Text& plusText = CreateLabel(scene, plusHint.gameObject(), "PlusIconTextLabel",
                                 "Show the planes to place a story here", {0, 0}, {0, 0}, 30, TextAlignment::Left,
                                 colors::kText);
    plusText.gameObject().GetComponent<RectTransform>()->StretchToParent(16, 0, 16, 0);

    Button& host = ActionButton(scene, canvas, "HostButton", "Host");
    Button& ok = ActionButton(scene, canvas, "OkButton", "Ok");
    Button& kgSetting = ActionButton(scene, canvas, "KGSettingButton", "Choose story");

    // The two list toggles on their panel, below the back button.
    UIImage& panel =
        CreatePanel(scene, canvas, "KGSettingPanel", Vec4(0.08f, 0.10f, 0.15f, 0.85f), {0, 0}, {1000, 150});
    panel.cornerRadius = 28;
    panel.raycastTarget = false;
    PinTop(panel.gameObject(), 220);
    Toggle& place = CreateToggle(scene, panel.gameObject(), "PlaceToggle", "Places", {-245, 0}, {460, 110});
    Toggle& story = CreateToggle(scene, panel.gameObject(), "StoryToggle", "Stories", {245, 0}, {460, 110});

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

    SceneObject& list = BuildNodeList(scene, canvas, controller);
    PinTop(list, 400);
    Pin(*controller.SaveKGButton, {1, 0}, {1, 0}, kActionSlot + Vec2(0, 140));
    if (SceneObject* caption = controller.SaveKGButton->FindChild("SaveKGButtonText"))
        if (auto* text = caption->GetComponent<Text>()) text->setText("Save");
    BuildHotspotInfoBox(scene, canvas, controller, /*bindButtons=*/false);
    BuildStoryTab(scene, canvas, controller, strapi, DetailPanelVariant::Indoor);

    controller.SnackBar = &snackbarBar;
    controller.HostButton = &host.gameObject();
    controller.KGSettingButton = &kgSetting.gameObject();
    controller.OkButton = &ok.gameObject();
    controller.BackButton = &back.gameObject();
    controller.HotspotCloseButton = controller.inf->FindChild("HotspotCloseButton");
    controller.HotspotReadMoreButton = controller.inf->FindChild("HotspotReadMoreButton");
    controller.PlaceToggle = &place.gameObject();
    controller.StoryToggle = &story.gameObject();
    controller.PlaneToggle = &planeToggle.gameObject();
    controller.KGSettingPanel = &panel.gameObject();
    controller.PlusIcon = &plus.gameObject();
    controller.PlusIconText = &plusHint.gameObject();

    auto& app = scene.CreateObject("IndoorAppController").AddComponent<IndoorAppController>();
    app.indoorSceneController = &controller;
    app.minimap = &minimap;
}

}  // namespace vesk
