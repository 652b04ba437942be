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
InputField& LabelledField(Scene& scene, SceneObject& form, const std::string& name, const std::string& caption,
                          const std::string& hint, float y) {
    CreateLabel(scene, form, name + "Label", caption, {0, y + 75}, {860, 50}, 34, TextAlignment::Left,
                colors::kTextMuted);
    return CreateInputField(scene, form, name, hint, {0, y}, {860, 100});
}

// A button calling one panel operation; the object is named after it.
void PanelButton(Scene& scene, SceneObject& parent, ButtonsAPI& panel, const std::string& name,
                 const std::string& caption, Vec2 position, void (ButtonsAPI::*op)()) {
    Button& button = CreateButton(scene, parent, name, caption, position, {420, 120}, colors::kAccent, 34);
    button.onClick.AddListener(panel.lifetime(), [&panel, op] { (panel.*op)(); });
}
}  // namespace

void BuildServiceTestScene(Scene& scene) {
    SceneObject& canvas = CreateCanvas(scene);
    UIImage& background = CreatePanel(scene, canvas, "Background", colors::kBackground);
    background.gameObject().GetComponent<RectTransform>()->StretchToParent();
    background.raycastTarget = false;

    auto& home = scene.CreateObject("HomePage").AddComponent<HomePage>();
    Button& back = CreateBackButton(scene, canvas, "SwitchToHome");
    back.onClick.AddListener(home.lifetime(), [&home] { home.SwitchToHome(); });

    Text& title = CreateLabel(scene, canvas, "Title", "Story service", {0, -230}, {960, 140}, 64);
    title.bold = true;
    auto* titleRect = title.gameObject().GetComponent<RectTransform>();
    titleRect->anchorMin = titleRect->anchorMax = {0.5f, 1};

    SceneObject& form = CreateRect(scene, canvas, "ServiceTestForm", {0, 0}, {900, 1400});
    LabelledField(scene, form, "nodeId", "Story id", "e.g. 3", 540);
    LabelledField(scene, form, "anchorId", "Anchor id", "cloud or geospatial anchor id", 365);
    LabelledField(scene, form, "latitude", "Latitude", "e.g. 44.391", 190);
    LabelledField(scene, form, "longitude", "Longitude", "e.g. 8.98", 15);
    LabelledField(scene, form, "radius", "Radius", "metres (the settings' distance is used)", -160);

    StrapiAPI& strapi = *AddStoryClient(scene, canvas, /*withDefaultImage=*/true).strapi;

    auto& panel = scene.CreateObject("ButtonsAPI").AddComponent<ButtonsAPI>();
    panel.strapiAPI = &strapi;

    const float left = -220, right = 220;
    PanelButton(scene, form, panel, "BtnGetAllStories", "All stories", {left, -320}, &ButtonsAPI::BtnGetAllStories);
    PanelButton(scene, form, panel, "BtnGetAllStoriesByTag", "Stories by tag", {right, -320},
                &ButtonsAPI::BtnGetAllStoriesByTag);
    PanelButton(scene, form, panel, "BtnGetStorieConnection", "Connections of 3", {left, -455},
                &ButtonsAPI::BtnGetStorieConnection);
    PanelButton(scene, form, panel, "BtnGetStoriesByLocation", "Stories nearby", {right, -455},
                &ButtonsAPI::BtnGetStoriesByLocation);
    PanelButton(scene, form, panel, "SetStory", "Set story", {left, -590}, &ButtonsAPI::SetStory);
    PanelButton(scene, form, panel, "BtnCreateStory", "Create story", {right, -590}, &ButtonsAPI::BtnCreateStory);
}

}  // namespace vesk
