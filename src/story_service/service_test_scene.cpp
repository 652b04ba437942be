/*
 * Builds a screen for calling the story client by hand: input fields, buttons for the panel's
 * operations and a scrolling area for the last answer. The story client is created first and
 * handed to the ButtonsAPI component, whose methods the buttons call. The fields are found by
 * their object names, while the answer text and its scroll are wired in as pointers at the end.
 * Vertical positions follow from one running offset, so moving a field row shifts what is placed
 * below it.
 */
#include "story_service/service_test_scene.h"

#include "shell/home_page.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/buttons_api.h"
#include "story_service/story_client.h"
#include "story_service/strapi_api.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {
using namespace ui;

// A caption above an input field; the field carries the name the panel looks up.
InputField& LabelledField(Scene& scene, SceneObject& canvas, const std::string& name, const std::string& caption,
                          const std::string& hint, float top) {
    // The caption's object gets the suffix "Label" so that the plain name belongs to the input
    // field alone and a lookup finds the right object.
    Text& label = CreateLabel(scene, canvas, name + "Label", caption, {0, 0}, {900, 48}, 34, TextAlignment::Left,
                              colors::kTextMuted);
    PinTop(label.gameObject(), top);
    InputField& field = CreateInputField(scene, canvas, name, hint, {0, 0}, {900, 96});
    // The field starts 50 below its caption and is 96 high, so a row ends at top + 146. With rows
    // 160 apart, 14 remain before the next caption.
    PinTop(field.gameObject(), top + 50);
    return field;
}

// A button calling one panel operation; the object is named after it.
void PanelButton(Scene& scene, SceneObject& canvas, ButtonsAPI& panel, const std::string& name,
                 const std::string& caption, float top, float x, void (ButtonsAPI::*op)()) {
    Button& button = CreateButton(scene, canvas, name, caption, {0, 0}, {440, 110}, colors::kAccent, 34);
    PinTop(button.gameObject(), top, x);
    // The member pointer is captured by value because `op` ends with this call. The panel is
    // captured by reference, so the listener is registered with the panel's lifetime.
    button.onClick.AddListener(panel.lifetime(), [&panel, op] { (panel.*op)(); });
}
}  // namespace

void BuildServiceTestScene(Scene& scene) {
    SceneObject& canvas = CreateCanvas(scene);
    UIImage& background = CreatePanel(scene, canvas, "Background", colors::kBackground);
    background.gameObject().GetComponent<RectTransform>()->StretchToParent();
    // The background fills the canvas and is decoration, so it is kept from being a target for
    // touches.
    background.raycastTarget = false;

    auto& home = scene.CreateObject("HomePage").AddComponent<HomePage>();
    Button& back = CreateBackButton(scene, canvas, "SwitchToHome");
    back.onClick.AddListener(home.lifetime(), [&home] { home.SwitchToHome(); });

    Text& title = CreateLabel(scene, canvas, "Title", "Story service", {0, 0}, {560, 120}, 56);
    title.bold = true;
    PinTop(title.gameObject(), 44);

    // Top down: the five fields, the six buttons, the last answer.
    float top = 190;
    LabelledField(scene, canvas, "nodeId", "Story id", "e.g. 3", top);
    LabelledField(scene, canvas, "anchorId", "Anchor id", "cloud or geospatial anchor id", top += 160);
    LabelledField(scene, canvas, "latitude", "Latitude", "e.g. 44.391", top += 160);
    LabelledField(scene, canvas, "longitude", "Longitude", "e.g. 8.98", top += 160);
    // The increments add up: `top` is 190 for the first row and 830 after this one, and the
    // buttons are placed from that last value.
    LabelledField(scene, canvas, "radius", "Radius", "metres (the settings' distance is used)", top += 160);

    StrapiAPI& strapi = *AddStoryClient(scene, canvas, /*withDefaultImage=*/true).strapi;

    auto& panel = scene.CreateObject("ButtonsAPI").AddComponent<ButtonsAPI>();
    // The panel needs its client before a button can be pressed, so this is set before the buttons
    // are created.
    panel.strapiAPI = &strapi;

    // The button rows start at 830 + 176 = 1006 and are 126 apart. The two columns are 460 apart,
    // which leaves 20 between buttons 440 wide.
    const float left = -230, right = 230, buttons = top + 176;
    PanelButton(scene, canvas, panel, "BtnGetAllStories", "All stories", buttons, left, &ButtonsAPI::BtnGetAllStories);
    PanelButton(scene, canvas, panel, "BtnGetAllStoriesByTag", "Stories by tag", buttons, right,
                &ButtonsAPI::BtnGetAllStoriesByTag);
    PanelButton(scene, canvas, panel, "BtnGetStorieConnection", "Connections of 3", buttons + 126, left,
                &ButtonsAPI::BtnGetStorieConnection);
    PanelButton(scene, canvas, panel, "BtnGetStoriesByLocation", "Stories nearby", buttons + 126, right,
                &ButtonsAPI::BtnGetStoriesByLocation);
    PanelButton(scene, canvas, panel, "SetStory", "Set story", buttons + 252, left, &ButtonsAPI::SetStory);
    PanelButton(scene, canvas, panel, "BtnCreateStory", "Create story", buttons + 252, right,
                &ButtonsAPI::BtnCreateStory);

    // The last answer, as logged (masked), scrolling between the buttons and the snackbar.
    const float answerTop = buttons + 252 + 130;
    // With the buttons at 1006, `answerTop` is 1388 and the height 1920 - 1388 - 170 = 362. The
    // 170 stays free at the bottom, so adding a button row shrinks this area by the row's height.
    const float answerHeight = 1920 - answerTop - 170;
    UIImage& frame = CreatePanel(scene, canvas, "AnswerFrame", colors::kSurface, {0, 0}, {960, answerHeight});
    frame.cornerRadius = 16;
    frame.raycastTarget = false;
    PinTop(frame.gameObject(), answerTop);
    ScrollList answers = CreateScrollList(scene, frame.gameObject(), "Answer", {0, 0}, {920, answerHeight - 24}, 0);
    Text& answer = CreateLabel(scene, *answers.content, "AnswerText", "Answers appear here.", {0, 0}, {920, 40}, 28,
                               TextAlignment::TopLeft, colors::kTextMuted);
    answer.richText = false;  // JSON with HTML in it, shown as it came
    // The label is created just 40 high. Its height is left to the layout group so that a long
    // answer can grow and be scrolled.
    answers.content->GetComponent<VerticalLayoutGroup>()->childControlHeight = true;
    panel.answerText = &answer;
    panel.answerScroll = answers.scroll;
}

}  // namespace vesk
