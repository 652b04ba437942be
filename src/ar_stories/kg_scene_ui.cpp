#include "ar_stories/kg_scene_ui.h"

#include "ar_stories/ar_scene_controls.h"
#include "ar_stories/hotspot_templates.h"
#include "ar_stories/hotspot_titles.h"
#include "ar_stories/kg_scene_controller.h"
#include "ar_stories/story_models.h"
#include "platform/engine/scene_object.h"
#include "story_view/stories_notice.h"
#include "story_view/story_detail_panel.h"
#include "story_view/story_detail_panel_ui.h"
#include "story_view/story_panel_layout.h"
#include "story_view/story_text.h"
#include "story_view/text_container_fitter.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;

namespace {
constexpr float kNodeListWidth = 740;
}  // namespace

SceneObject& BuildHotspotInfoBox(Scene& scene, SceneObject& canvas, KGSceneController& controller, bool bindButtons) {
    UIImage& box = CreatePanel(scene, canvas, "info_parent", Vec4(0.08f, 0.10f, 0.15f, 0.92f), {0, 0}, {1000, 560});
    box.cornerRadius = 28;
    SceneObject& root = box.gameObject();
    Pin(root, {0.5f, 0}, {0.5f, 0}, {0, 190});
    // Top down: the title (wrapping downward), the text, the buttons; the box
    // grows upward from its bottom edge with a longer title.
    Text& title = CreateLabel(scene, root, "InfoParentTitle", "", {0, 0}, {920, 0}, 46, TextAlignment::TopLeft);
    title.bold = true;
    // Stretched across the box: the controller sets its size as a width delta of 0 and a height.
    SceneObject& content = CreateRect(scene, root, "InfoParentContent", {0, 0}, {0, 311});
    auto* contentRect = content.GetComponent<RectTransform>();
    contentRect->anchorMin = {0, 0.5f};
    contentRect->anchorMax = {1, 0.5f};
    // A longer text scrolls inside the content's height instead of running over the buttons.
    auto& scroll = content.AddComponent<ScrollRect>();
    SceneObject& textContainer = CreateRect(scene, content, "InfoParentTextContainer");
    auto* textRect = textContainer.GetComponent<RectTransform>();
    textRect->anchorMin = {0, 1};
    textRect->anchorMax = {1, 1};
    textRect->pivot = {0.5f, 1};
    textRect->sizeDelta = {-80, 0};
    scroll.content = textRect;
    // The text as shown first (the fitter follows it), the kept one undrawn under it.
    Text& shown = CreateLabel(scene, textContainer, "InfoParentStoryText", "", {0, 0}, {0, 0}, 34,
                              TextAlignment::TopLeft, colors::kTextMuted);
    shown.gameObject().GetComponent<RectTransform>()->StretchToParent();
    shown.gameObject().AddComponent<StoryTextLinks>();
    Text& text = CreateLabel(scene, textContainer, "InfoParentText", "", {0, 0}, {0, 0}, 34, TextAlignment::TopLeft,
                             colors::kTextMuted);
    text.gameObject().GetComponent<RectTransform>()->StretchToParent();
    text.setEnabled(false);
    textContainer.AddComponent<TextContainerFitter>();
    SceneObject& buttons = CreateRect(scene, root, "InfoParentButtons", {0, 0}, {1000, 100});
    Button& more = CreateButton(scene, buttons, "HotspotReadMoreButton", "Read more", {-230, 0}, {420, 100});
    Button& close =
        CreateButton(scene, buttons, "HotspotCloseButton", "Close", {230, 0}, {420, 100}, colors::kSurfaceRaised);
    if (bindButtons) {
        more.onClick.AddListener(controller.lifetime(), [&controller] { controller.OnReadMoreClicked(); });
        close.onClick.AddListener(controller.lifetime(), [&controller] { controller.OnCloseHotspotBoxClicked(); });
    }
    auto& layout = root.AddComponent<StoryPanelLayout>();
    layout.paddingTop = 36;
    layout.spacing = 16;
    layout.paddingBottom = 28;
    controller.inf = &root;
    controller.InfoParentTitle = &title;
    controller.InfoParentText = &text;
    controller.InfoParentStoryText = &shown;
    controller.InfoParentContent = content.GetComponent<RectTransform>();
    root.SetActive(false);
    return root;
}

SceneObject& BuildNodeList(Scene& scene, SceneObject& canvas, KGSceneController& controller) {
    // The list scrolls inside a clear view as wide as it is; the scene gives
    // the view its height (see PlaceNodeListBetweenPanelAndActions). The view
    // has no graphic of its own: with the list hidden, taps and drags reach
    // the camera image through it.
    SceneObject& view = CreateRect(scene, canvas, "NodesScrollView", {0, 0}, {kNodeListWidth, 0});
    auto* viewRect = view.GetComponent<RectTransform>();
    viewRect->anchorMin = {0.5f, 0};
    viewRect->anchorMax = {0.5f, 1};
    auto& scroll = view.AddComponent<ScrollRect>();
    UIImage& list =
        CreatePanel(scene, view, "NodesToggleGroup", Vec4(0.08f, 0.10f, 0.15f, 0.75f), {0, 0}, {kNodeListWidth, 20});
    list.raycastTarget = false;
    Pin(list.gameObject(), {0.5f, 1}, {0.5f, 1}, {0, 0});
    scroll.content = list.gameObject().GetComponent<RectTransform>();
    // A node can be switched off again (the save button then hides).
    list.gameObject().AddComponent<ToggleGroup>().allowSwitchOff = true;
    controller.NodesToggleGroup = &list.gameObject();
    controller.nodeToggleTemplate = BuildNodeToggle;
    // Rows a finger can tap: 50 units would be 25 pixels on a 960-pixel phone
    // screen. The rows keep 10 units between them and above the first.
    controller.nodeRowPitch = kNodeToggleHeight + 10;
    controller.nodeFirstRow = -(10 + kNodeToggleHeight / 2);
    Button& save = CreateButton(scene, canvas, "SaveKGButton", "Save", {0, 0}, {420, 100});
    Pin(save.gameObject(), {1, 1}, {1, 1}, {-32, -48});
    save.gameObject().SetActive(false);
    controller.SaveKGButton = &save.gameObject();
    return list.gameObject();
}

void BuildStoryTab(Scene& scene, SceneObject& canvas, KGSceneController& controller, StrapiAPI& strapi,
                   DetailPanelVariant variant) {
    auto& panel = controller.gameObject().AddComponent<StoryDetailPanel>();
    panel.variant = variant;
    panel.strapiAPI = &strapi;
    controller.storyTab = &panel;
    BuildStoryDetailPanel(scene, canvas, panel);
    panel.BindButtons();
    panel.HideVideoView();
    panel.HidePanel();
}

void BuildKGSceneParts(Scene& scene, SceneObject& canvas, SceneObject& titles, KGSceneController& controller,
                       StrapiAPI& strapi, ARSceneControls& controls, DetailPanelVariant variant) {
    controller.strapiAPI = &strapi;
    controller.snackbar = controls.snackbar;
    controller.models = DefaultStoryModels();
    BuildNodeList(scene, canvas, controller);
    PlaceNodeListBetweenPanelAndActions(controller);
    PlaceSaveButtonAboveActions(controller);
    BuildHotspotInfoBox(scene, canvas, controller, /*bindButtons=*/false);
    BuildStoryTab(scene, canvas, controller, strapi, variant);
    BuildNearbyStoriesNotice(scene, canvas, controller, strapi);
    controls.HotspotCloseButton = controller.inf->FindChild("HotspotCloseButton");
    controls.HotspotReadMoreButton = controller.inf->FindChild("HotspotReadMoreButton");
    controller.hideCuratorTools = KGSceneController::CuratorToolsHiddenBy(
        scene.engine().deployment().Value(KGSceneController::kHideCuratorToolsKey, ""));
    controller.curatorTools = {controls.PlaneToggle, controls.PlusIcon, controls.PlusIconText};
    auto& hotspotTitles = titles.AddComponent<HotspotTitles>();
    hotspotTitles.controller = &controller;
    hotspotTitles.canvas = &titles;
}

void BuildNearbyStoriesNotice(Scene& scene, SceneObject& canvas, KGSceneController& controller, StrapiAPI& strapi) {
    auto& notice = controller.gameObject().AddComponent<StoriesNotice>();
    notice.strapiAPI = &strapi;
    notice.reload = [&controller] { controller.GetNearbyStoriesWithDelay(); };
    BuildStoriesNotice(scene, canvas, notice);
    controller.storiesNotice = &notice;
}

}  // namespace vesk
