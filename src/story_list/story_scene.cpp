#include "story_list/story_scene.h"

#include "platform/engine/engine.h"
#include "shell/home_page.h"
#include "shell/snackbar_text_manager.h"
#include "story_list/offsite_scene_controller.h"
#include "story_list/single_line_scroll.h"
#include "story_list/title_lines.h"
#include "story_service/story_client.h"
#include "story_service/strapi_api.h"
#include "story_view/story_detail_panel.h"
#include "story_view/story_detail_panel_ui.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {
using namespace ui;

void FullScreenBackground(Scene& scene, SceneObject& parent, const std::string& name) {
    UIImage& bg = CreatePanel(scene, parent, name, colors::kBackground);
    bg.gameObject().GetComponent<RectTransform>()->StretchToParent();
    bg.raycastTarget = false;
}

Text& ScreenTitle(Scene& scene, SceneObject& parent, const std::string& name, const std::string& text) {
    Text& title = CreateLabel(scene, parent, name, text, {0, 0}, {560, 120}, 64, TextAlignment::Center);
    title.bold = true;
    PinTop(title.gameObject(), 44);
    return title;
}

// The creation tab; returns its root (built hidden).
SceneObject& BuildCreateTab(Scene& scene, SceneObject& canvas, OffsiteSceneController& controller) {
    UIImage& root = CreatePanel(scene, canvas, "CreateTab", colors::kBackground);
    root.gameObject().GetComponent<RectTransform>()->StretchToParent();
    SceneObject& tab = root.gameObject();

    Button& back = CreateBackButton(scene, tab, "CreateTabBackButtonClicked");
    back.onClick.AddListener(controller.lifetime(), [&controller, &tab] {
        controller.CreateTabBackButtonClicked();
        tab.SetActive(false);
    });
    ScreenTitle(scene, tab, "CreateTabTitle", "New story");

    auto field = [&](const std::string& name, const std::string& hint, float top, float x, Vec2 size) -> InputField& {
        InputField& f = CreateInputField(scene, tab, name, hint, {0, 0}, size);
        PinTop(f.gameObject(), top, x);
        return f;
    };
    controller.title_input = &field("title_input", "Title", 220, 0, {960, 120});
    controller.content_input = &field("content_input", "Tell the story of the place", 370, 0, {960, 340});
    controller.content_input->multiLine = true;
    if (auto* text = controller.content_input->textComponent) text->alignment = TextAlignment::TopLeft;
    if (auto* hint = controller.content_input->placeholder) hint->alignment = TextAlignment::TopLeft;
    // The title stays on one line; a long one scrolls to its end inside the field.
    controller.title_input->gameObject().AddComponent<RectMask>();
    controller.title_input->gameObject().AddComponent<SingleLineScroll>();
    // The number fields sit in frames that turn red while the field holds what
    // the server would refuse, with the reason under the field.
    auto numberField = [&](const std::string& name, const std::string& hint, float x, UIImage*& frameOut,
                           Text*& reasonOut) -> InputField& {
        UIImage& frame =
            CreatePanel(scene, tab, name + "Frame", OffsiteSceneController::kFieldFrameColor, {0, 0}, {312, 132});
        frame.cornerRadius = 20;
        frame.raycastTarget = false;
        PinTop(frame.gameObject(), 734, x);
        frameOut = &frame;
        InputField& f = field(name, hint, 740, x, {300, 120});
        Text& reason = CreateLabel(scene, tab, name + "Error", "", {0, 0}, {312, 76}, 28, TextAlignment::TopLeft,
                                   OffsiteSceneController::kErrorColor);
        PinTop(reason.gameObject(), 872, x);
        reasonOut = &reason;
        return f;
    };
    controller.lati_input = &numberField("lati_input", "Latitude", -330, controller.lati_frame, controller.lati_error);
    controller.longi_input =
        &numberField("longi_input", "Longitude", 0, controller.longi_frame, controller.longi_error);
    controller.alti_input = &numberField("alti_input", "Altitude", 330, controller.alti_frame, controller.alti_error);

    Dropdown& tags = CreateDropdown(scene, tab, "tag_input", StoryTagOptions(), {0, 0}, {960, 120});
    PinTop(tags.gameObject(), 960);
    controller.tag_input = &tags;

    // The picked picture's preview, and the button that picks it.
    UIImage& frame = CreatePanel(scene, tab, "imageCanvasFrame", colors::kSurface, {0, 0}, {480, 360});
    frame.cornerRadius = 16;
    frame.raycastTarget = false;
    PinTop(frame.gameObject(), 1100, -240);
    RawImage& preview =
        CreateRect(scene, frame.gameObject(), "imageCanvas", {0, 0}, {480, 360}).AddComponent<RawImage>();
    preview.raycastTarget = false;
    preview.color = colors::kSurface;  // without a picture it shows as the empty frame
    controller.imageCanvas = &preview;
    Button& pick = CreateButton(scene, tab, "OnUploadImageBtnPress", "Pick a picture", {0, 0}, {360, 130},
                                colors::kSurfaceRaised, 40);
    PinTop(pick.gameObject(), 1215, 300);
    pick.onClick.AddListener(controller.lifetime(), [&controller] { controller.OnUploadImageBtnPress(); });

    Button& submit = CreateButton(scene, tab, "OnSubmitBtnPress", "Publish story", {0, 0}, {960, 140});
    PinTop(submit.gameObject(), 1590);
    submit.onClick.AddListener(controller.lifetime(), [&controller] { controller.OnSubmitBtnPress(); });
    controller.submitButton = &submit;
    Text& status = CreateLabel(scene, tab, "PublishStatus", "", {0, 0}, {960, 90}, 36, TextAlignment::Center,
                               OffsiteSceneController::kSuccessColor);
    PinTop(status.gameObject(), 1480);
    controller.publishStatus = &status;
    // While a story is sent: a thin line under the status whose bar runs to and fro.
    UIImage& line = CreatePanel(scene, tab, "PublishProgress", colors::kSurfaceRaised, {0, 0}, {960, 12});
    line.cornerRadius = 6;
    line.raycastTarget = false;
    line.gameObject().AddComponent<RectMask>();
    PinTop(line.gameObject(), 1572);
    UIImage& bar = CreatePanel(scene, line.gameObject(), "PublishProgressBar", colors::kAccentText, {0, 0}, {240, 12});
    bar.cornerRadius = 6;
    bar.raycastTarget = false;
    controller.publishProgress = &line.gameObject();
    controller.publishProgressBar = bar.gameObject().GetComponent<RectTransform>();
    line.gameObject().SetActive(false);

    tab.SetActive(false);
    return tab;
}

}  // namespace

const std::vector<std::string>& StoryTagOptions() {
    static const std::vector<std::string> options{"Choose a tag", "place", "buildings", "nature", "art", "history"};
    return options;
}

SceneObject& BuildStoryListItem(Scene& scene, SceneObject* parent) {
    SceneObject& holder = parent ? *parent : scene.CreateObject("StoryItems");
    UIImage& background = CreatePanel(scene, holder, "StoryItem", colors::kSurface, {0, 0}, {1000, 240});
    background.cornerRadius = 24;
    SceneObject& root = background.gameObject();
    root.AddComponent<Button>().targetGraphic = &background;

    // The thumbnail spans its frame's width + 60, its height from the picture;
    // the frame shows the part of it that fits, so a portrait picture stays in
    // its row, and a tile where a story has no picture.
    UIImage& tile = CreatePanel(scene, root, "StoryItemThumbnailFrame", colors::kSurfaceRaised, {-380, 0}, {180, 180});
    tile.cornerRadius = 12;
    tile.raycastTarget = false;
    SceneObject& frame = tile.gameObject();
    frame.AddComponent<RectMask>();
    UIImage& thumbnail = CreatePanel(scene, frame, "StoryItemThumbnail", colors::kSurfaceRaised, {0, 0}, {180, 180});
    thumbnail.cornerRadius = 12;
    thumbnail.raycastTarget = false;

    // A title too long for its two lines above the author is set smaller
    // (down to 36), and what a very long one still needs is cut with an ellipsis.
    Text& title = CreateLabel(scene, root, "StoryItemTitle", "", {110, 44}, {720, 112}, 44, TextAlignment::Left);
    title.bold = true;
    title.gameObject().AddComponent<TitleLines>();
    root.AddComponent<RectMask>();
    Text& author = CreateLabel(scene, title.gameObject(), "StoryItemAuthor", "", {0, -96}, {720, 70}, 34,
                               TextAlignment::Left, colors::kTextMuted);
    (void)author;
    return root;
}

void BuildStoryScene(Scene& scene) {
    SceneObject& canvas = CreateCanvas(scene);
    FullScreenBackground(scene, canvas, "Background");

    auto& home = scene.CreateObject("HomePage").AddComponent<HomePage>();
    auto [snackbarManager, client] = AddStoryClient(scene, canvas, /*withDefaultImage=*/true);
    SnackbarTextManager& snackbar = *snackbarManager;
    StrapiAPI& strapi = *client;

    SceneObject& controllerObject = scene.CreateObject("OffsiteSceneController");
    auto& controller = controllerObject.AddComponent<OffsiteSceneController>();
    auto& panel = controllerObject.AddComponent<StoryDetailPanel>();
    panel.variant = DetailPanelVariant::Offsite;
    panel.strapiAPI = &strapi;
    controller.strapiAPI = &strapi;
    controller.panel = &panel;
    controller.snackbar = &snackbar;
    controller.listItemTemplate = BuildStoryListItem;

    // Top bar: home, title, map and the creation tab.
    Button& homeButton = CreateBackButton(scene, canvas, "homeButton");
    homeButton.onClick.AddListener(home.lifetime(), [&home] { home.SwitchToHome(); });
    controller.homeButton = &homeButton;
    // The title sits in the gap between the back button and the two buttons on the right.
    Text& title = ScreenTitle(scene, canvas, "Title", "Stories");
    title.fontSize = 56;
    title.gameObject().GetComponent<RectTransform>()->sizeDelta = {330, 120};
    PinTop(title.gameObject(), 44, -96);
    Button& map = CreateButton(scene, canvas, "interactiveMapButtonClicked", "Map", {0, 0}, {200, 110},
                               colors::kSurfaceRaised, 38);
    PinTopRight(map.gameObject(), {-264, -48});
    map.onClick.AddListener(controller.lifetime(), [&controller, &scene] {
        controller.interactiveMapButtonClicked();
        scene.engine().scenes().LoadScene("Map");
    });
    Button& create =
        CreateButton(scene, canvas, "CreateTabButtonClicked", "+ New", {0, 0}, {200, 110}, colors::kAccent, 38);
    PinTopRight(create.gameObject(), {-32, -48});

    // The list.
    ScrollList list = CreateScrollList(scene, canvas, "StoryList", {0, 0}, {1000, 1460}, 20);
    PinTop(list.scroll->gameObject(), 200);
    {
        // As tall as the screen leaves it (a phone taller than 16:9 gets more
        // rows): 200 units from the top, 260 from the bottom as at 1080 x 1920.
        auto* rt = list.scroll->gameObject().GetComponent<RectTransform>();
        rt->anchorMin = {0.5f, 0};
        rt->anchorMax = {0.5f, 1};
        rt->sizeDelta = {1000, -(200.0f + 260.0f)};
    }
    list.content->setName("contentList");
    controller.contentList = list.content;

    // Over the list area: "Loading stories…" while it loads; a message with
    // Retry when it could not be loaded.
    Text& loading = CreateLabel(scene, canvas, "StoryListLoading", "Loading stories\u2026", {0, 0}, {900, 80}, 44,
                                TextAlignment::Center, colors::kTextMuted);
    PinTop(loading.gameObject(), 520);
    controller.loadingIndicator = &loading.gameObject();
    UIImage& message = CreatePanel(scene, canvas, "StoryListMessage", colors::kSurface, {0, 0}, {900, 340});
    message.cornerRadius = 24;
    message.raycastTarget = false;
    PinTop(message.gameObject(), 420);
    Text& messageText = CreateLabel(scene, message.gameObject(), "StoryListMessageText", "", {0, 70}, {820, 120}, 42,
                                    TextAlignment::Center);
    controller.listMessageText = &messageText;
    Button& retry = CreateButton(scene, message.gameObject(), "RetryButton", "Retry", {0, -80}, {360, 120});
    retry.onClick.AddListener(controller.lifetime(), [&controller] { controller.RetryButtonClicked(); });
    controller.listMessage = &message.gameObject();
    message.gameObject().SetActive(false);

    SceneObject& createTab = BuildCreateTab(scene, canvas, controller);
    // The snackbar shows over the creation tab (its messages concern the form),
    // under the detail panel built next.
    if (SceneObject* bar = snackbar.snackBarText->gameObject().parent()) bar->SetSiblingIndex(canvas.childCount());
    create.onClick.AddListener(controller.lifetime(), [&controller, &createTab] {
        controller.CreateTabButtonClicked();
        createTab.SetActive(true);
    });

    BuildStoryDetailPanel(scene, canvas, panel);
}

}  // namespace vesk
