/*
 * Builds the shell's scenes in code. Each builder makes a canvas, lays out the controls, adds the
 * component that runs the scene and hands it pointers to the controls it works on. Presses and
 * edits travel the other way, through listeners bound to a component's lifetime. What must cover
 * the rest of a canvas is created after it. RegisterShellScenes ties the builders to the names
 * that LoadScene is called with, so those strings must match across the shell.
 */
#include "shell/shell_scenes.h"

#include "platform/engine/engine.h"
#include "shell/app_settings.h"
#include "shell/home_page.h"
#include "shell/scene_fade_manager.h"
#include "shell/snackbar_text_manager.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {
using namespace ui;

// Title text near the top of a screen.
Text& CreateTitle(Scene& scene, SceneObject& canvas, const std::string& name, const std::string& text, float y = -230) {
    Text& title = CreateLabel(scene, canvas, name, text, {0, y}, {960, 140}, 72, TextAlignment::Center);
    auto* rt = title.gameObject().GetComponent<RectTransform>();
    // Both anchors sit at the middle of the parent's top edge, so y counts down from there: -230
    // puts the title 230 units below the top on a screen of any height.
    rt->anchorMin = rt->anchorMax = {0.5f, 1};
    title.bold = true;
    return title;
}

void AddBackground(Scene& scene, SceneObject& canvas) {
    UIImage& bg = CreatePanel(scene, canvas, "Background", colors::kBackground);
    bg.gameObject().GetComponent<RectTransform>()->StretchToParent();
    bg.raycastTarget = false;
}

// A button calling one HomePage operation; the object is named after it.
Button& NavButton(Scene& scene, SceneObject& parent, HomePage& home, const std::string& name,
                  const std::string& caption, Vec2 position, void (HomePage::*op)(), Vec2 size = {860, 150},
                  Vec4 color = colors::kAccent) {
    Button& b = CreateButton(scene, parent, name, caption, position, size, color);
    // The listener outlives this call, so op is copied into it. home is held by reference, which
    // is why the listener is bound to home's lifetime.
    b.onClick.AddListener(home.lifetime(), [&home, op] { (home.*op)(); });
    return b;
}
// The scene's status line: it tells what failed (a settings save).
void AddSnackbar(Scene& scene, SceneObject& canvas, HomePage& home) {
    Text& line = CreateSnackbarText(scene, canvas);
    auto& snackbar = scene.CreateObject("SnackbarTextManager").AddComponent<SnackbarTextManager>();
    snackbar.snackBarText = &line;
    // With this pointer set, HomePage shows a failed save at once in this scene; without it the
    // notice is carried to the next one.
    home.snackbar = &snackbar;
}
}  // namespace

// The background starts as a plain coloured panel. SceneFadeManager puts the random picture into
// it through targetObject, and when no picture is found the plain colour stays.
void BuildStartScene(Scene& scene) {
    SceneObject& canvas = CreateCanvas(scene);
    UIImage& background = CreatePanel(scene, canvas, "Background", colors::kBackground);
    background.gameObject().GetComponent<RectTransform>()->StretchToParent();
    // Start pictures need not have the screen's proportions; stretching them over the whole canvas
    // would distort them without this.
    background.preserveAspect = true;
    background.raycastTarget = false;
    // The start pictures can be light or dark: the words keep a dark card under them.
    UIImage& backdrop = CreatePanel(scene, canvas, "TitleBackdrop", colors::kScrim, {0, 20}, {960, 360});
    backdrop.cornerRadius = 32;
    backdrop.raycastTarget = false;
    Text& title = CreateLabel(scene, canvas, "Title", "Vesk", {0, 80}, {900, 200}, 140);
    title.bold = true;
    CreateLabel(scene, canvas, "Subtitle", "Stories of the places around you", {0, -60}, {900, 80}, 44,
                TextAlignment::Center, colors::kTextMuted);
    // Created after the picture and the words so that it covers them, and opaque from the start:
    // the manager first fades it to alpha 0 to reveal the screen, then back to 1 before Home
    // loads.
    UIImage& fade = CreatePanel(scene, canvas, "fadeImage", Vec4(0, 0, 0, 1));
    fade.gameObject().GetComponent<RectTransform>()->StretchToParent();
    fade.raycastTarget = false;

    auto& manager = scene.CreateObject("SceneFadeManager").AddComponent<SceneFadeManager>();
    manager.folderPath = "backgrounds";
    manager.targetObject = &background;
    manager.fadeImage = &fade;
}

void BuildHomeScene(Scene& scene) {
    SceneObject& canvas = CreateCanvas(scene);
    AddBackground(scene, canvas);
    auto& home = scene.CreateObject("HomePage").AddComponent<HomePage>();

    CreateTitle(scene, canvas, "Title", "Vesk", -250);
    Text& tagline = CreateLabel(scene, canvas, "Tagline", "Stories of the places around you", {0, -360}, {900, 80}, 42,
                                TextAlignment::Center, colors::kTextMuted);
    // Hung from the top edge like the title, so the two stay 110 units apart (-250 and -360)
    // whatever the screen's height.
    tagline.gameObject().GetComponent<RectTransform>()->anchorMin = {0.5f, 1};
    tagline.gameObject().GetComponent<RectTransform>()->anchorMax = {0.5f, 1};

    SceneObject& menu = CreateRect(scene, canvas, "Menu", {0, -120}, {900, 1300});
    // Each call but the first lowers y by the gap before using it: 520, 345, 170, -5, -180, -355,
    // then -530 for Settings. Exit takes y as it stands and so shares that last row. At x -220 and
    // 220 with a width of 420, the two buttons leave 20 units between them. The order of these
    // calls is therefore the order on screen.
    float y = 520;
    const float gap = 175;
    NavButton(scene, menu, home, "SwitchToIndoorScene", "Indoor AR", {0, y}, &HomePage::SwitchToIndoorScene);
    NavButton(scene, menu, home, "SwitchToOutdoorScene", "Outdoor AR", {0, y -= gap}, &HomePage::SwitchToOutdoorScene);
    NavButton(scene, menu, home, "SwitchToStoryScene", "Stories", {0, y -= gap}, &HomePage::SwitchToStoryScene);
    NavButton(scene, menu, home, "SwitchToMapScene", "Map", {0, y -= gap}, &HomePage::SwitchToMapScene);
    NavButton(scene, menu, home, "SwitchToImmersiveScene", "Immersive", {0, y -= gap},
              &HomePage::SwitchToImmersiveScene);
    NavButton(scene, menu, home, "SwitchToRecordingScene", "Capture", {0, y -= gap}, &HomePage::SwitchToRecordingScene);
    NavButton(scene, menu, home, "SwitchToSettings", "Settings", {-220, y -= gap}, &HomePage::SwitchToSettings,
              {420, 130}, colors::kSurfaceRaised);
    NavButton(scene, menu, home, "Exit", "Exit", {220, y}, &HomePage::Exit, {420, 130}, colors::kSurfaceRaised);

    // The acknowledgement panel, over everything else.
    UIImage& overlay = CreatePanel(scene, canvas, "ackObj", colors::kOverlay);
    overlay.gameObject().GetComponent<RectTransform>()->StretchToParent();
    UIImage& card = CreatePanel(scene, overlay.gameObject(), "AckCard", colors::kSurface, {0, 0}, {920, 900});
    card.cornerRadius = 36;
    Text& heading = CreateLabel(scene, card.gameObject(), "AckTitle", "Welcome to Vesk", {0, 340}, {820, 110}, 60);
    heading.bold = true;
    CreateLabel(scene, card.gameObject(), "AckText",
                "Vesk shows short illustrated stories tied to the places around you, indoors and outdoors, "
                "in augmented reality.\n\nThe AR experiences use your camera and your precise location. "
                "Stay aware of your surroundings while you explore, and respect private places.\n\n"
                "Stories are written by local curators.",
                {0, 10}, {820, 520}, 38, TextAlignment::TopLeft, colors::kTextMuted);
    Button& close = CreateButton(scene, card.gameObject(), "AckCloseBtn", "Got it", {0, -340}, {560, 130});
    close.onClick.AddListener(home.lifetime(), [&home] { home.AckCloseBtn(); });
    // The card is a child of the overlay, so HomePage shows or hides the whole panel by switching
    // this one object.
    home.ackObj = &overlay.gameObject();
    AddSnackbar(scene, canvas, home);
}

// HomePage is here for the way back and to bind the button listeners; the editing belongs to
// AppSettings. Both load a record of their own at the start, but nothing in this scene makes
// HomePage save, so its older copy does not overwrite the edited one.
void BuildSettingsScene(Scene& scene) {
    SceneObject& canvas = CreateCanvas(scene);
    AddBackground(scene, canvas);
    auto& home = scene.CreateObject("HomePage").AddComponent<HomePage>();
    Button& back = CreateBackButton(scene, canvas, "SwitchToHome");
    back.onClick.AddListener(home.lifetime(), [&home] { home.SwitchToHome(); });
    CreateTitle(scene, canvas, "Title", "Settings");

    SceneObject& form = CreateRect(scene, canvas, "SettingsForm", {0, 120}, {900, 1200});
    CreateLabel(scene, form, "DistanceLabel", "Search distance (km)", {-80, 480}, {740, 80}, 42, TextAlignment::Left);
    // Left empty because AppSettings writes the stored distance here when it starts.
    Text& distanceValue = CreateLabel(scene, form, "kgDistanceValue", "", {370, 480}, {160, 80}, 42,
                                      TextAlignment::Right, colors::kAccentText);
    Slider& slider = CreateSlider(scene, form, "kgDistanceSlider", {0, 405}, {860, 60}, 0.5f, 20.0f);
    // Steps of 0.5 from 0.5 to 20 give 40 positions, and the default distance of 1 is one of them.
    slider.step = 0.5f;

    CreateLabel(scene, form, "ServerLabel", "Story server address", {0, 330}, {860, 80}, 42, TextAlignment::Left);
    InputField& server = CreateInputField(scene, form, "storyIpValue", "http://host:60000", {0, 245}, {860, 110});

    Toggle& ack = CreateToggle(scene, form, "showAck", "Show the welcome panel", {0, 135}, {860, 110});
    Button& reset =
        CreateButton(scene, form, "resetButton", "Reset to defaults", {0, 20}, {860, 110}, colors::kSurfaceRaised);
    // The app host adds the curator sign-in between here (y -40) and the developer tools.

    CreateLabel(scene, form, "DeveloperLabel", "Developer tools", {0, -575}, {860, 60}, 36, TextAlignment::Left,
                colors::kTextMuted);
    Button& serviceTest = CreateButton(scene, form, "OpenServiceTest", "Story service test panel", {0, -660},
                                       {860, 100}, colors::kSurfaceRaised, 38);
    serviceTest.onClick.AddListener(home.lifetime(), [&scene] { scene.engine().scenes().LoadScene("ServiceTest"); });
    Button& arLab = CreateButton(scene, form, "OpenARLab", "AR lab (hotspots without anchors)", {0, -770}, {860, 100},
                                 colors::kSurfaceRaised, 38);
    arLab.onClick.AddListener(home.lifetime(), [&scene] { scene.engine().scenes().LoadScene("ARLab"); });

    auto& settings = scene.CreateObject("AppSettings").AddComponent<AppSettings>();
    settings.kgDistanceSlider = &slider;
    settings.kgDistanceValue = &distanceValue;
    settings.storyIpValue = &server;
    settings.showAck = &ack;
    settings.resetButton = &reset;
    // These listeners carry the user's edits into the record. AppSettings fills the controls
    // through the WithoutNotify setters, so showing a loaded or reset record does not come back
    // through here as an edit. The reset button is not wired here because AppSettings adds that
    // listener itself in Start; a second one would reset twice.
    slider.onValueChanged.AddListener(settings.lifetime(), [&settings](float v) { settings.OnKgDistanceChanged(v); });
    server.onValueChanged.AddListener(settings.lifetime(),
                                      [&settings](const std::string& v) { settings.OnIpChanged(v); });
    // The new value is ignored because OnAckToggle reads the toggle itself, so the toggle must
    // already hold its new state when this is called.
    ack.onValueChanged.AddListener(settings.lifetime(), [&settings](bool) { settings.OnAckToggle(); });
}

// Gives a scene that has just a title and a message its way back, through a HomePage whose panel
// and snackbar pointers stay null.
void BuildPlaceholderScene(Scene& scene, const std::string& title) {
    SceneObject& canvas = CreateCanvas(scene);
    AddBackground(scene, canvas);
    auto& home = scene.CreateObject("HomePage").AddComponent<HomePage>();
    Button& back = CreateBackButton(scene, canvas, "SwitchToHome");
    back.onClick.AddListener(home.lifetime(), [&home] { home.SwitchToHome(); });
    CreateTitle(scene, canvas, "Title", title);
    CreateLabel(scene, canvas, "Message", "This experience is on its way.", {0, 0}, {900, 100}, 44,
                TextAlignment::Center, colors::kTextMuted);
}

void RegisterShellScenes(SceneManager& scenes) {
    // Together with Home and Settings below, these are the names HomePage's buttons load; renaming
    // one means changing it in both places.
    for (const char* name : {"Indoor", "Outdoor", "Map", "Story", "Immersive", "Record"}) {
        std::string title = name;
        // The builder can run long after this loop has ended, so it keeps its own copy of the
        // title; a reference would point at a string that is gone.
        scenes.Register(name, [title](Scene& s) { BuildPlaceholderScene(s, title); });
    }
    scenes.Register("Start", BuildStartScene);
    scenes.Register("Home", BuildHomeScene);
    scenes.Register("Settings", BuildSettingsScene);
}

}  // namespace vesk
