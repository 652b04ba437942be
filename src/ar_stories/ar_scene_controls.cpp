/*
 * Builds the screen elements shared by the AR scenes, places them and connects them to callbacks.
 * A scene first builds the frame, then the controls on its canvas, fills in the buttons it makes
 * itself, and only then calls WireARControls, which reads the pointers once. The layout functions
 * at the end move elements of the node list, and they share their constants with the panel and
 * action buttons so that the pieces do not overlap.
 */
#include "ar_stories/ar_scene_controls.h"

#include "ar_stories/kg_scene_controller.h"
#include "ar_stories/minimap_ui.h"
#include "ar_stories/plane_toggle_hint.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/collider_tap.h"
#include "shell/snackbar_text_manager.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;

namespace {
// Offset from the bottom right corner: 32 units in from the right edge and 190 up.
constexpr Vec2 kActionSlot{-32, 190};
constexpr Vec2 kActionSize{400, 110};
// Lifts the save button from 190 to 330. An action button is 110 tall and ends at 300, which
// leaves a gap of 30.
constexpr Vec2 kSaveAboveActions{0, 140};
constexpr float kPanelTop = 220;
constexpr float kPanelHeight = 150;
constexpr float kNodeListGap = 30;  // between the list and what bounds it above and below
}  // namespace

ARSceneFrame BuildARSceneFrame(Scene& scene) {
    ARSceneFrame frame;
    frame.rig = BuildARRig(scene);
    scene.CreateObject("TapRouter").AddComponent<ColliderTapRouter>();
    frame.canvas = &CreateCanvas(scene);
    frame.titles = &CreateRect(scene, *frame.canvas, "HotspotTitles");
    frame.titles->GetComponent<RectTransform>()->StretchToParent();
    frame.back = &CreateBackButton(scene, *frame.canvas, "BackButton");
    frame.minimap = &BuildMinimap(scene, *frame.canvas);
    return frame;
}

// The returned struct only points at objects of the scene. Back and the two hotspot buttons stay
// null here, as does OkButton without `withOkButton`.
ARSceneControls BuildARSceneControls(Scene& scene, SceneObject& canvas, bool withOkButton) {
    ARSceneControls out;
    Text& snackbarText = CreateSnackbarText(scene, canvas);
    // The factory returns the text, but the bar to show or hide is its parent, so the manager goes
    // there.
    out.SnackBar = snackbarText.gameObject().parent();
    out.snackbar = &out.SnackBar->AddComponent<SnackbarTextManager>();
    out.snackbar->snackBarText = &snackbarText;

    // Plane display and its hint, bottom left.
    Toggle& planeToggle = CreateToggle(scene, canvas, "PlaneToggle", "Show planes", {0, 0}, {470, 110});
    Pin(planeToggle.gameObject(), {0, 0}, {0, 0}, {32, 190});
    out.PlaneToggle = &planeToggle.gameObject();
    UIImage& plus = CreatePanel(scene, canvas, "PlusIcon", colors::kAccent, {0, 0}, {90, 90});
    // Half of the 90 unit side, which rounds the square into a circle.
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
    // The card starts at 140, 18 units right of the plus icon, which spans 32 to 122. Both sit at
    // 330, 30 above the top of the plane toggle (190 + 110).
    Pin(plusHint.gameObject(), {0, 0}, {0, 0}, {140, 330});
    Text& plusText =
        CreateLabel(scene, plusHint.gameObject(), "PlusIconTextLabel", "Show the planes to place a story here", {0, 0},
                    {0, 0}, 30, TextAlignment::Left, colors::kText);
    // Replaces the zero size given above: the label fills the card, less 16 units on the left and
    // right.
    plusText.gameObject().GetComponent<RectTransform>()->StretchToParent(16, 0, 16, 0);
    out.PlusIcon = &plus.gameObject();
    out.PlusIconText = &plusHint.gameObject();
    auto& hint = scene.CreateObject("PlaneToggleHint").AddComponent<PlaneToggleHint>();
    hint.planeToggle = &planeToggle.gameObject();
    hint.plusIcon = out.PlusIcon;
    hint.plusIconText = out.PlusIconText;

    // The two list toggles on their panel, below the back button.
    UIImage& panel =
        CreatePanel(scene, canvas, "KGSettingPanel", Vec4(0.08f, 0.10f, 0.15f, 0.85f), {0, 0}, {1000, kPanelHeight});
    panel.cornerRadius = 28;
    panel.raycastTarget = false;
    PinTop(panel.gameObject(), kPanelTop);
    out.KGSettingPanel = &panel.gameObject();
    // Centres at -245 and 245 with a width of 460 leave 30 units between the toggles and 25 at
    // each end of the 1000 wide panel.
    out.PlaceToggle =
        &CreateToggle(scene, panel.gameObject(), "PlaceToggle", "Places", {-245, 0}, {460, 110}).gameObject();
    out.StoryToggle =
        &CreateToggle(scene, panel.gameObject(), "StoryToggle", "Stories", {245, 0}, {460, 110}).gameObject();

    // These buttons occupy the same spot, so whoever shows one has to hide the others.
    out.HostButton = &BuildActionButton(scene, canvas, "HostButton", "Host").gameObject();
    if (withOkButton) out.OkButton = &BuildActionButton(scene, canvas, "OkButton", "Ok").gameObject();
    out.KGSettingButton = &BuildActionButton(scene, canvas, "KGSettingButton", "Choose story").gameObject();
    return out;
}

// Each listener keeps its own copy of the callback, so the arguments need not outlive this call,
// but what they capture must live as long as `owner`. Call it once per set of controls, since a
// second call adds a second listener and each press is then reported twice. Both callbacks must be
// non-empty, because invoking an empty std::function throws.
void WireARControls(const ARSceneControls& controls, SceneObject* saveButton, LifetimeToken owner,
                    std::function<void(ARControl)> pressed, std::function<void(ARControl, bool)> toggled) {
    const std::pair<SceneObject*, ARControl> buttons[] = {
        {controls.HostButton, ARControl::HostButton},
        {controls.KGSettingButton, ARControl::KGSettingButton},
        {saveButton, ARControl::SaveKGButton},
        {controls.OkButton, ARControl::OkButton},
        {controls.BackButton, ARControl::BackButton},
        {controls.HotspotCloseButton, ARControl::HotspotCloseButton},
        {controls.HotspotReadMoreButton, ARControl::HotspotReadMoreButton},
    };
    // A null object and an object without a Button component are both passed over.
    for (const auto& button : buttons)
        if (auto* b = button.first ? button.first->GetComponent<Button>() : nullptr)
            b->onClick.AddListener(owner, [pressed, control = button.second] { pressed(control); });
    const std::pair<SceneObject*, ARControl> toggles[] = {
        {controls.PlaceToggle, ARControl::PlaceToggle},
        {controls.StoryToggle, ARControl::StoryToggle},
        {controls.PlaneToggle, ARControl::CreateToggle},
    };
    for (const auto& toggle : toggles)
        if (auto* t = toggle.first ? toggle.first->GetComponent<Toggle>() : nullptr)
            t->onValueChanged.AddListener(owner,
                                          [toggled, control = toggle.second](bool value) { toggled(control, value); });
}

Button& BuildActionButton(Scene& scene, SceneObject& canvas, const std::string& name, const std::string& caption) {
    Button& b = CreateButton(scene, canvas, name, caption, {0, 0}, kActionSize);
    Pin(b.gameObject(), {1, 0}, {1, 0}, kActionSlot);
    return b;
}

// Changes only the position and caption of an existing save button. Without the button nothing
// happens, and without the caption child the button is still moved.
void PlaceSaveButtonAboveActions(KGSceneController& controller) {
    if (!controller.SaveKGButton) return;
    Pin(*controller.SaveKGButton, {1, 0}, {1, 0}, kActionSlot + kSaveAboveActions);
    if (SceneObject* caption = controller.SaveKGButton->FindChild("SaveKGButtonText"))
        if (auto* text = caption->GetComponent<Text>()) text->setText("Save");
}

// Works on the parent of the toggle group, which is the scroll view, and does nothing if that or
// its RectTransform is absent.
void PlaceNodeListBetweenPanelAndActions(KGSceneController& controller) {
    SceneObject* view = controller.NodesToggleGroup ? controller.NodesToggleGroup->parent() : nullptr;
    auto* rect = view ? view->GetComponent<RectTransform>() : nullptr;
    if (!rect) return;
    const float top = kPanelTop + kPanelHeight + kNodeListGap;
    // Sums upwards from the screen's bottom: 190 + 140 + 110 + 30 = 470. The save button is taken
    // to be as tall as an action button, so a taller one needs a change here.
    const float bottom = kActionSlot.y + kSaveAboveActions.y + kActionSize.y + kNodeListGap;
    // Only the vertical values are set, so the list keeps its horizontal layout. With the anchors
    // at 0 and 1, sizeDelta.y is relative to the parent's height: top is 220 + 150 + 30 = 400, so
    // the delta is -870, and a parent 1920 tall gives a list of 1050. The pivot at the top edge
    // makes anchoredPosition.y the distance down from the parent's top.
    rect->anchorMin.y = 0;
    rect->anchorMax.y = 1;
    rect->pivot.y = 1;
    rect->anchoredPosition.y = -top;
    rect->sizeDelta.y = -(top + bottom);
}

}  // namespace vesk
