#include "indoor/ar_lab_scene.h"

#include "browsing/story_detail_panel.h"
#include "browsing/story_detail_panel_ui.h"
#include "indoor/ar_lab_controller.h"
#include "indoor/hotspot_templates.h"
#include "indoor/story_models.h"
#include "platform/ar_rig.h"
#include "platform/collider_tap.h"
#include "platform/scene_object.h"
#include "platform/ui_factory.h"
#include "shell/home_page.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/strapi_api.h"

namespace vesk {
namespace {
using namespace ui;

void Pin(SceneObject& o, Vec2 anchor, Vec2 pivot, Vec2 position) {
    auto* rt = o.GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
}

// The hotspot info box "info_parent": title, text, read more and close.
SceneObject& BuildInfoBox(Scene& scene, SceneObject& canvas, ARLabController& controller) {
    UIImage& box = CreatePanel(scene, canvas, "info_parent", Vec4(0.08f, 0.10f, 0.15f, 0.92f), {0, 0}, {1000, 560});
    box.cornerRadius = 28;
    SceneObject& root = box.gameObject();
    Pin(root, {0.5f, 0}, {0.5f, 0}, {0, 190});
    Text& title = CreateLabel(scene, root, "InfoParentTitle", "", {0, 210}, {920, 90}, 46, TextAlignment::Left);
    title.bold = true;
    SceneObject& content = CreateRect(scene, root, "InfoParentContent", {0, 20}, {920, 311});
    Text& text = CreateLabel(scene, content, "InfoParentText", "", {0, 0}, {0, 0}, 34, TextAlignment::TopLeft,
                             colors::kTextMuted);
    text.gameObject().GetComponent<RectTransform>()->StretchToParent();
    Button& more = CreateButton(scene, root, "HotspotReadMoreButton", "Read more", {-230, -215}, {420, 100});
    more.onClick.AddListener(controller.lifetime(), [&controller] { controller.OnReadMoreClicked(); });
    Button& close = CreateButton(scene, root, "HotspotCloseButton", "Close", {230, -215}, {420, 100},
                                 colors::kSurfaceRaised);
    close.onClick.AddListener(controller.lifetime(), [&controller] { controller.OnCloseHotspotBoxClicked(); });
    controller.inf = &root;
    controller.InfoParentTitle = &title;
    controller.InfoParentText = &text;
    controller.InfoParentContent = content.GetComponent<RectTransform>();
    return root;
}
}  // namespace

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

    Text& snackbarText = CreateSnackbarText(scene, canvas);
    auto& snackbar = scene.CreateObject("SnackbarTextManager").AddComponent<SnackbarTextManager>();
    snackbar.snackBarText = &snackbarText;

    auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
    strapi.snackbarTextManager = &snackbar;

    SceneObject& controllerObject = scene.CreateObject("IndoorController");
    auto& controller = controllerObject.AddComponent<ARLabController>();
    auto& panel = controllerObject.AddComponent<StoryDetailPanel>();
    panel.variant = DetailPanelVariant::Indoor;
    panel.strapiAPI = &strapi;
    controller.strapiAPI = &strapi;
    controller.snackbar = &snackbar;
    controller.storyTab = &panel;
    controller.arCamera = rig.cameraObject;
    controller.models = DefaultStoryModels();
    controller.storyHotspotTemplate = BuildStoryHotspot;
    controller.placeHotspotTemplate = BuildPlaceHotspot;
    controller.moveToolTemplate = BuildMoveTool;
    controller.nodeToggleTemplate = BuildNodeToggle;

    // The node list, top right under the title, and its save button.
    UIImage& list = CreatePanel(scene, canvas, "NodesToggleGroup", Vec4(0.08f, 0.10f, 0.15f, 0.75f), {0, 0}, {740, 20});
    list.raycastTarget = false;
    Pin(list.gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -170});
    list.gameObject().AddComponent<ToggleGroup>().allowSwitchOff = true;
    controller.NodesToggleGroup = &list.gameObject();
    Button& save = CreateButton(scene, canvas, "SaveKGButton", "Choose story", {0, 0}, {420, 100});
    Pin(save.gameObject(), {1, 1}, {1, 1}, {-32, -48});
    save.onClick.AddListener(controller.lifetime(), [&controller] { controller.OnSaveKGClicked(); });
    save.gameObject().SetActive(false);
    controller.SaveKGButton = &save.gameObject();

    BuildInfoBox(scene, canvas, controller).SetActive(false);
    BuildStoryDetailPanel(scene, canvas, panel);
    panel.BindButtons();
    panel.HideVideoView();
    panel.HidePanel();
}

}  // namespace vesk
