/*
 * Builds the developer scene's objects and hands their pointers to one ARLabController, which does
 * the work once the scene runs. The AR rig, the canvas and the story client come before the
 * controller because it takes pointers from them. BuildStoryPicker writes into the controller in
 * turn, so it can only run after that. The picker, save, host and resolve buttons call the
 * controller through lambdas registered with its lifetime.
 */
#include "indoor/ar_lab_scene.h"

#include "ar_stories/hotspot_templates.h"
#include "ar_stories/kg_scene_ui.h"
#include "ar_stories/story_models.h"
#include "indoor/ar_lab_controller.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/collider_tap.h"
#include "shell/home_page.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/story_client.h"
#include "story_service/strapi_api.h"
#include "story_view/story_detail_panel.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;
namespace {

// The pitch is 10 more than the row height, which is the gap between neighbouring rows; six
// pitches make up the 720 of the maximum height.
constexpr float kPickerRowHeight = 110;
constexpr float kPickerRowPitch = 120;
constexpr float kPickerMaxHeight = 720;

// A row of the story picker: a toggle as tall as a finger needs, its title on
// up to two lines.
SceneObject& BuildPickerRow(Scene& scene, SceneObject* parent) {
    Scene::BuildScope build(scene);
    // CreateToggle takes its parent by reference, so a null parent is replaced by a new holder
    // object.
    SceneObject* holder = parent ? parent : &scene.CreateObject("PickerRows");
    Toggle& toggle = CreateToggle(scene, *holder, "NodeToggle", "", {0, 0}, {900, kPickerRowHeight});
    SceneObject& o = toggle.gameObject();
    if (SceneObject* label = o.FindChild("NodeToggleLabel")) {
        label->setName("Label");
        if (auto* text = label->GetComponent<Text>()) text->fontSize = 36;
    }
    // Hung from the parent's top edge with the pivot in the row's middle: at y = -65 a row covers
    // -10 to -120, and one pitch lower the next covers -130 to -240.
    if (auto* rect = o.GetComponent<RectTransform>()) {
        rect->anchorMin = rect->anchorMax = {0.5f, 1};
        rect->pivot = {0.5f, 0.5f};
    }
    return o;
}

// The node list as a picker that opens on demand ("StoryPickerButton"),
// under the top bar, scrolling when the stories are many; "SaveKGButton"
// (hidden until a story is chosen) sits between Host and Resolve.
void BuildStoryPicker(Scene& scene, SceneObject& canvas, ARLabController& controller) {
    UIImage& frame = CreatePanel(scene, canvas, "StoryPicker", colors::kScrim, {0, 0}, {960, kPickerMaxHeight});
    frame.cornerRadius = 24;
    // An offset of 200 starts the frame 10 units below the top bar, which is 190 tall.
    Pin(frame.gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -200});
    auto& scroll = frame.gameObject().AddComponent<ScrollRect>();
    SceneObject& list = CreateRect(scene, frame.gameObject(), "NodesToggleGroup");
    // The anchors span the frame's top edge, so a width delta of 0 means the full frame width
    // while 20 is the list's own height. With the pivot at the top, a taller list grows downwards.
    auto* listRect = list.GetComponent<RectTransform>();
    listRect->anchorMin = {0, 1};
    listRect->anchorMax = {1, 1};
    listRect->pivot = {0.5f, 1};
    listRect->sizeDelta = {0, 20};
    scroll.content = listRect;
    list.AddComponent<ToggleGroup>().allowSwitchOff = true;
    controller.NodesToggleGroup = &list;
    controller.nodeToggleTemplate = BuildPickerRow;
    controller.nodeRowPitch = kPickerRowPitch;
    // Rows are placed by their middle, so half a row is added to the margin: 10 + 55 gives -65.
    controller.nodeFirstRow = -(10 + kPickerRowHeight / 2);
    controller.picker = frame.gameObject().GetComponent<RectTransform>();
    controller.pickerMaxHeight = kPickerMaxHeight;
    frame.gameObject().SetActive(false);

    Button& open =
        CreateButton(scene, canvas, "StoryPickerButton", "Stories", {0, 0}, {240, 110}, colors::kSurfaceRaised, 38);
    PinTopRight(open.gameObject(), {-32, -48});
    open.onClick.AddListener(controller.lifetime(), [&controller] { controller.OnStoryPickerClicked(); });

    Button& save = CreateButton(scene, canvas, "SaveKGButton", "Choose story", {0, 0}, {380, 100});
    // At the same height as Host and Resolve. The three need 32 + 300 + 380 + 300 + 32 = 1044
    // units of canvas width to stay clear of each other.
    Pin(save.gameObject(), {0.5f, 0}, {0.5f, 0}, {0, 780});
    save.gameObject().SetActive(false);
    controller.SaveKGButton = &save.gameObject();
}

}  // namespace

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
    // The bar is only a backdrop: as a raycast target it would catch taps meant for what lies
    // behind it.
    bar.raycastTarget = false;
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

    // Must come before the next statement, which dereferences SaveKGButton; the picker creates
    // that button and leaves its click unbound.
    BuildStoryPicker(scene, canvas, controller);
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
    // The tab gets the same StrapiAPI instance as the controller, so both use one story client.
    BuildStoryTab(scene, canvas, controller, strapi, DetailPanelVariant::Indoor);
}

}  // namespace vesk
