#include "indoor/ar_lab_scene.h"

#include "browsing/story_detail_panel.h"
#include "indoor/ar_lab_controller.h"
#include "indoor/hotspot_templates.h"
#include "indoor/kg_scene_ui.h"
#include "indoor/story_models.h"
#include "platform/ar_rig.h"
#include "platform/collider_tap.h"
#include "platform/scene_object.h"
#include "platform/ui_factory.h"
#include "shell/home_page.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/strapi_api.h"

namespace vesk {
using namespace ui;

void BuildARLabScene(Scene& scene) {
    ARRig rig = BuildARRig(scene);
    scene.CreateObject("TapRouter").AddComponent<ColliderTapRouter>();

    SceneObject& canvas = CreateCanvas(scene);
    // The top bar keeps the title readable over the camera image.
    UIImage& bar = CreatePanel(scene, canvas, "TopBar", colors::kScrim);
    {
        auto* rt = bar.gameObject().GetComponent<RectTransform>();
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        rt->sizeDelta = {0, 190};
    }
    bar.raycastTarget = false;
    auto& home = scene.CreateObject("HomePage").AddComponent<HomePage>();
    Button& back = CreateBackButton(scene, canvas, "BackButton");
    back.onClick.AddListener(home.lifetime(), [&home] { home.SwitchToHome(); });
    Text& title = CreateLabel(scene, canvas, "Title", "AR Lab", {0, 0}, {400, 100}, 52, TextAlignment::Center);
    title.bold = true;
    Pin(title.gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -50});

    Text& snackbarText = CreateSnackbarText(scene, canvas);
    auto& snackbar = scene.CreateObject("SnackbarTextManager").AddComponent<SnackbarTextManager>();
    snackbar.snackBarText = &snackbarText;

    auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
    strapi.snackbarTextManager = &snackbar;

    auto& controller = scene.CreateObject("IndoorController").AddComponent<ARLabController>();
    controller.strapiAPI = &strapi;
    controller.snackbar = &snackbar;
    controller.arCamera = rig.cameraObject;
    controller.models = DefaultStoryModels();
    controller.storyHotspotTemplate = BuildStoryHotspot;
    controller.placeHotspotTemplate = BuildPlaceHotspot;
    controller.moveToolTemplate = BuildMoveTool;
    controller.markerTemplate = BuildAnchorMarker;
    controller.raycastManager = rig.raycastManager;
    controller.anchorManager = rig.anchorManager;

    BuildNodeList(scene, canvas, controller);
    if (auto* label = controller.SaveKGButton->FindChild("SaveKGButtonText"))
        if (auto* text = label->GetComponent<Text>()) text->setText("Choose story");
    controller.SaveKGButton->GetComponent<Button>()->onClick.AddListener(
        controller.lifetime(), [&controller] { controller.OnSaveKGClicked(); });
    // Cloud anchors: host the placed anchor, resolve the last hosted one (also in a later run).
    Button& host = CreateButton(scene, canvas, "HostButton", "Host", {0, 0}, {300, 100}, colors::kSurfaceRaised);
    Pin(host.gameObject(), {0, 0}, {0, 0}, {32, 780});
    host.onClick.AddListener(controller.lifetime(), [&controller] { controller.OnHostClicked(); });
    Button& resolve =
        CreateButton(scene, canvas, "ResolveButton", "Resolve", {0, 0}, {300, 100}, colors::kSurfaceRaised);
    Pin(resolve.gameObject(), {1, 0}, {1, 0}, {-32, 780});
    resolve.onClick.AddListener(controller.lifetime(), [&controller] { controller.OnResolveClicked(); });
    BuildHotspotInfoBox(scene, canvas, controller);
    BuildStoryTab(scene, canvas, controller, strapi, DetailPanelVariant::Indoor);
}

}  // namespace vesk
