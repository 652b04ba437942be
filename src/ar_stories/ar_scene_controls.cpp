/*
 * Builds the on-screen controls around an AR scene's controller and returns pointers to those that
 * the scene has to wire up. BuildARSceneControls creates the snackbar, the plane toggle with its
 * hint and the list panel, while the other two functions fill the bottom right corner. Both of
 * those work from the same slot constants, so moving the slot moves the action buttons and the
 * save button together.
 */
#include "ar_stories/ar_scene_controls.h"

#include "ar_stories/kg_scene_controller.h"
#include "ar_stories/plane_toggle_hint.h"
#include "platform/engine/scene_object.h"
#include "shell/snackbar_text_manager.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;

namespace {
// Offset from the canvas's bottom right corner; the negative x leads inwards.
constexpr Vec2 kActionSlot{-32, 190};
constexpr Vec2 kActionSize{400, 110};
}  // namespace

ARSceneControls BuildARSceneControls(Scene& scene, SceneObject& canvas) {
    ARSceneControls out;
    Text& snackbarText = CreateSnackbarText(scene, canvas);
    // CreateSnackbarText returns the text, so the bar itself is reached as its parent.
    out.snackBar = snackbarText.gameObject().parent();
    out.snackbar = &out.snackBar->AddComponent<SnackbarTextManager>();
    out.snackbar->snackBarText = &snackbarText;

    // Plane display and its hint, bottom left.
    Toggle& planeToggle = CreateToggle(scene, canvas, "PlaneToggle", "Show planes", {0, 0}, {470, 110});
    Pin(planeToggle.gameObject(), {0, 0}, {0, 0}, {32, 190});
    out.planeToggle = &planeToggle;
    UIImage& plus = CreatePanel(scene, canvas, "PlusIcon", colors::kAccent, {0, 0}, {90, 90});
    // Half of the 90 unit side, which rounds the square into a circle.
    plus.cornerRadius = 45;
    // The plus is a sign, not a control, so it is kept out of pointer hits; the hint card and the
    // panel background are treated alike.
    plus.raycastTarget = false;
    Pin(plus.gameObject(), {0, 0}, {0, 0}, {32, 330});
    Text& plusMark = CreateLabel(scene, plus.gameObject(), "PlusIconMark", "+", {0, 4}, {90, 90}, 64);
    plusMark.bold = true;
    plusMark.richText = false;  // a sign, never a story's markup
    // Over the camera image the hint's words keep a dark card under them.
    UIImage& plusHint = CreatePanel(scene, canvas, "PlusIconText", colors::kScrim, {0, 0}, {500, 90});
    plusHint.cornerRadius = 20;
    plusHint.raycastTarget = false;
    // Level with the plus and to its right: that one ends at 32 + 90 = 122, which leaves a gap of
    // 18.
    Pin(plusHint.gameObject(), {0, 0}, {0, 0}, {140, 330});
    Text& plusText = CreateLabel(scene, plusHint.gameObject(), "PlusIconTextLabel",
                                 "Show the planes to place a story here", {0, 0}, {0, 0}, 30, TextAlignment::Left,
                                 colors::kText);
    // The label is created with no size and takes the card's here, less 16 units at the left and
    // right.
    plusText.gameObject().GetComponent<RectTransform>()->StretchToParent(16, 0, 16, 0);
    out.plusIcon = &plus.gameObject();
    out.plusIconText = &plusHint.gameObject();
    // The component gets an object of its own, so it does not depend on the objects it is given
    // being shown.
    auto& hint = scene.CreateObject("PlaneToggleHint").AddComponent<PlaneToggleHint>();
    hint.planeToggle = &planeToggle.gameObject();
    hint.plusIcon = out.plusIcon;
    hint.plusIconText = out.plusIconText;

    // The two list toggles on their panel, below the back button.
    UIImage& panel =
        CreatePanel(scene, canvas, "KGSettingPanel", Vec4(0.08f, 0.10f, 0.15f, 0.85f), {0, 0}, {1000, 150});
    panel.cornerRadius = 28;
    panel.raycastTarget = false;
    PinTop(panel.gameObject(), 220);
    out.kgSettingPanel = &panel.gameObject();
    // Centres at -245 and 245 with a width of 460 leave 30 units between the toggles and 25 at
    // each end of the 1000 unit panel.
    out.placeToggle = &CreateToggle(scene, panel.gameObject(), "PlaceToggle", "Places", {-245, 0}, {460, 110});
    out.storyToggle = &CreateToggle(scene, panel.gameObject(), "StoryToggle", "Stories", {245, 0}, {460, 110});
    return out;
}

Button& BuildActionButton(Scene& scene, SceneObject& canvas, const std::string& name, const std::string& caption) {
    Button& b = CreateButton(scene, canvas, name, caption, {0, 0}, kActionSize);
    // Every action button gets this same place, so the steps using them have to show one at a
    // time.
    Pin(b.gameObject(), {1, 0}, {1, 0}, kActionSlot);
    return b;
}

void PlaceSaveButtonAboveActions(KGSceneController& controller) {
    if (!controller.SaveKGButton) return;
    // 140 up from the slot, whose buttons are 110 high, leaves a gap of 30. The button is moved
    // even when it has no caption child to rename.
    Pin(*controller.SaveKGButton, {1, 0}, {1, 0}, kActionSlot + Vec2(0, 140));
    if (SceneObject* caption = controller.SaveKGButton->FindChild("SaveKGButtonText"))
        if (auto* text = caption->GetComponent<Text>()) text->setText("Save");
}

}  // namespace vesk
