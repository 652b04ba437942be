#include "story_view/story_detail_panel_ui.h"

#include "story_view/story_detail_panel.h"
#include "story_view/story_panel_layout.h"
#include "story_view/story_text.h"
#include "story_view/text_container_fitter.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {
using namespace ui;

constexpr float kTopBarHeight = 190;  // the Back button's bar; the column scrolls under it
constexpr float kImageButtonHeight = 200;

Button& SmallButton(Scene& scene, SceneObject& parent, const std::string& name, const std::string& caption,
                    Vec2 position, Vec2 size, Vec4 color = colors::kSurfaceRaised) {
    return CreateButton(scene, parent, name, caption, position, size, color, 40);
}

}  // namespace

DetailPanelNames DetailPanelNamesFor(DetailPanelVariant variant) {
    switch (variant) {
        case DetailPanelVariant::Map:
            return {"InfoTabMap", "title", "content", "BackButton"};
        case DetailPanelVariant::Immersive:
            return {"infoTab", "title", "content", "BackButton"};
        default:
            return {"InfoTab", "InfoTabTitle", "InfoTabContent", "InfoTabBackButton"};
    }
}

SceneObject& BuildStoryDetailPanel(Scene& scene, SceneObject& parent, StoryDetailPanel& panel) {
    const DetailPanelVariant variant = panel.variant;
    const DetailPanelNames names = DetailPanelNamesFor(variant);
    const bool hasVideoBack = variant != DetailPanelVariant::Map;

    // The root covers the whole screen, over the scene's own content.
    UIImage& root = CreatePanel(scene, parent, names.root, colors::kBackground);
    root.gameObject().GetComponent<RectTransform>()->StretchToParent();
    SceneObject& tab = root.gameObject();

    Button& back = CreateButton(scene, tab, names.backButton, "< Back", {0, 0}, {240, 110}, colors::kSurfaceRaised, 38);
    {
        auto* rt = back.gameObject().GetComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0, 1};
        rt->anchoredPosition = {32, -48};
    }

    // Everything under the top bar scrolls as one column that follows its
    // content: the title wraps downward, the picture keeps its size rule and
    // the rest lays out under it.
    UIImage& viewport = CreatePanel(scene, tab, "InfoTabContentScroll", Vec4(0, 0, 0, 0));
    viewport.gameObject().GetComponent<RectTransform>()->StretchToParent(0, 0, 0, kTopBarHeight);
    auto& scroll = viewport.gameObject().AddComponent<ScrollRect>();
    SceneObject& column = CreateRect(scene, viewport.gameObject(), "InfoTabColumn");
    auto* columnRect = column.GetComponent<RectTransform>();
    columnRect->anchorMin = {0, 1};
    columnRect->anchorMax = {1, 1};
    columnRect->pivot = {0.5f, 1};
    columnRect->sizeDelta = {0, 0};
    scroll.content = columnRect;
    panel.InfoTabScroll = &scroll;

    Text& title = CreateLabel(scene, column, names.title, "", {0, 0}, {1000, 0}, 56, TextAlignment::Top);
    title.bold = true;  // one title style in every scene, whatever markup the scene gives it

    // Picture gallery: the picture spans its frame's width + 60 (aspect kept).
    SceneObject& frame = CreateRect(scene, column, "InfoTabImageFrame", {0, 0}, {660, 520});
    UIImage& picture = CreatePanel(scene, frame, "InfoTabImage", colors::kSurface, {0, 0}, {720, 520});
    picture.raycastTarget = false;
    SmallButton(scene, frame, "InfoTabImageBackButton", "<", {-430, 0}, {110, kImageButtonHeight});
    SmallButton(scene, frame, "InfoTabImageNextButton", ">", {430, 0}, {110, kImageButtonHeight});

    // Video controls and status, then the link.
    SceneObject& videoRow = CreateRect(scene, column, "InfoTabVideoRow", {0, 0}, {1000, 110});
    Button& play =
        CreateButton(scene, videoRow, "InfoTabPlayButton", "Play video", {-250, 0}, {340, 110}, colors::kAccent, 40);
    Button& videoPrev = SmallButton(scene, videoRow, "InfoTabVideoPrevButton", "<", {40, 0}, {120, 110});
    Button& videoNext = SmallButton(scene, videoRow, "InfoTabVideoNextButton", ">", {180, 0}, {120, 110});
    Text& status =
        CreateLabel(scene, column, "videoTextError", "", {0, 0}, {1000, 0}, 34, TextAlignment::Top, colors::kTextMuted);
    SceneObject& linkRow = CreateRect(scene, column, "InfoTabLinkRow", {0, 0}, {1000, 110});
    Button& link =
        SmallButton(scene, linkRow, "ExternalLinkButton", "Open link", {0, 0}, {340, 110}, colors::kAccentSoft);

    // The story text; its container follows the text's height. The label
    // drawn is the story text's; the content label under it keeps the text
    // the scene sets, undrawn.
    SceneObject& container = CreateRect(scene, column, "InfoTabContentContainer", {0, 0}, {980, 0});
    Text& shown = CreateLabel(scene, container, "InfoTabStoryText", "", {0, 0}, {0, 0}, 38, TextAlignment::TopLeft);
    shown.gameObject().GetComponent<RectTransform>()->StretchToParent();
    shown.gameObject().AddComponent<StoryTextLinks>();
    Text& content = CreateLabel(scene, container, names.content, "", {0, 0}, {0, 0}, 38, TextAlignment::TopLeft);
    content.gameObject().GetComponent<RectTransform>()->StretchToParent();
    content.setEnabled(false);
    container.AddComponent<TextContainerFitter>();

    // The video view, over the picture and its buttons; hidden until Play.
    // The frame makes room for it, so the video row under it stays in reach.
    RawImage& view = CreateRect(scene, frame, "InfoTabVideoPlayer", {0, 0}, {1030, 580}).AddComponent<RawImage>();
    view.color = Vec4(0, 0, 0, 1);

    auto& layout = column.AddComponent<StoryPanelLayout>();
    layout.picture = &picture;
    layout.pictureFrame = frame.GetComponent<RectTransform>();
    layout.minFrameHeight = kImageButtonHeight;
    layout.collapseHiddenRows = true;
    layout.videoView = view.rectTransform();
    Button* videoBack = nullptr;
    if (hasVideoBack) {
        videoBack = &SmallButton(scene, view.gameObject(), "InfoTabVideoBackButton", "Close video", {0, 0}, {300, 100});
        auto* rt = videoBack->gameObject().GetComponent<RectTransform>();
        // In the video's top-right corner, clear of the buttons under the video.
        rt->anchorMin = rt->anchorMax = {1, 1};
        rt->pivot = {1, 1};
        rt->anchoredPosition = {-24, -24};
    }

    panel.InfoTab = &tab;
    panel.InfoTabTitle = &title;
    panel.InfoTabContent = &content;
    panel.InfoTabStoryText = &shown;
    panel.InfoTabImageFrame = &frame;
    panel.InfoTabVideoRow = &videoRow;
    panel.InfoTabImage = &picture;
    panel.InfoTabVideoPlayer = &view;
    panel.videoTextError = &status;
    panel.InfoTabBackButton =
        (variant == DetailPanelVariant::Map || variant == DetailPanelVariant::Immersive) ? nullptr : &back;
    panel.InfoTabImageBackButton = tab.FindChild("InfoTabImageBackButton")->GetComponent<Button>();
    panel.InfoTabImageNextButton = tab.FindChild("InfoTabImageNextButton")->GetComponent<Button>();
    panel.InfoTabVideoPrevButton = &videoPrev;
    panel.InfoTabVideoNextButton = &videoNext;
    panel.InfoTabVideoBackButton = videoBack;
    panel.InfoTabPlayButton = &play;
    panel.ExternalLinkButton = &link;
    return tab;
}

}  // namespace vesk
