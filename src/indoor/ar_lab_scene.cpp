#include "indoor/ar_lab_scene.h"

#include "ar_stories/hotspot_templates.h"
#include "ar_stories/kg_scene_ui.h"
#include "ar_stories/story_models.h"
#include "browsing/story_detail_panel.h"
#include "indoor/ar_lab_controller.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/collider_tap.h"
#include "shell/home_page.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/story_client.h"
#include "story_service/strapi_api.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;

void BuildARLabScene(Scene& scene) {
    ARRig rig = BuildARRig(scene);
    scene.CreateObject("TapRouter").AddComponent<ColliderTapRouter>();

    SceneObject& canvas = CreateCanvas(scene);
    auto& home = scene.CreateObject("HomePage").AddComponent<HomePage>();
    Button& back = CreateBackButton(scene, canvas, "BackButton");
    back.onClick.AddListener(home.lifetime(), [&home] { home.SwitchToHome(); });
    Text& title = CreateLabel(scene, canvas, "Title", "AR Lab", {0, 0}, {400, 100}, 52, TextAlignment::Center);
    title.bold = true;
    Pin(title.gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -50});

    auto [snackbarManager, client] = AddStoryClient(scene, canvas, /*withDefaultImage=*/false);
    SnackbarTextManager& snackbar = *snackbarManager;
    StrapiAPI& strapi = *client;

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
