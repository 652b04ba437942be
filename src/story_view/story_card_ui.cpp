#include "story_view/story_card_ui.h"

#include "story_service/story.h"
#include "story_view/server_picture.h"
#include "ui_kit/fit_font_size.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

Button* ChildButton(SceneObject& card, const std::string& name) {
    SceneObject* child = card.FindChild(name);
    return child ? child->GetComponent<Button>() : nullptr;
}

UIImage* CardPicture(SceneObject& card) {
    if (card.childCount() < 1 || card.GetChild(0).childCount() < 1) return nullptr;
    return card.GetChild(0).GetChild(0).GetComponent<UIImage>();
}

}  // namespace

SceneObject& BuildStoryCard(Scene& scene, SceneObject* parent) {
    using namespace ui;
    SceneObject& holder = parent ? *parent : scene.CreateObject("StoryCards");
    // 300 high: at (0, -650) under the map's view (below the top bar) it still ends above the screen's edge.
    UIImage& background = CreatePanel(scene, holder, "StoryCard", colors::kSurface, {0, 0}, {1000, 300});
    background.cornerRadius = 28;
    SceneObject& card = background.gameObject();

    // The thumbnail spans its frame's width + 60, its height from the picture;
    // the frame shows the part of it that fits (a portrait picture would reach
    // past the card).
    SceneObject& frame = CreateRect(scene, card, "StoryCardThumbnailFrame", {-345, 0}, {200, 240});
    frame.AddComponent<RectMask>();
    UIImage& thumbnail = CreatePanel(scene, frame, "StoryCardThumbnail", colors::kSurfaceRaised, {0, 0}, {260, 200});
    thumbnail.cornerRadius = 12;
    thumbnail.raycastTarget = false;

    Text& title = CreateLabel(scene, card, "StoryCardTitle", "", {140, 60}, {660, 140}, 44, TextAlignment::Left);
    title.bold = true;
    title.gameObject().AddComponent<FitFontSize>();  // a long title is set smaller, clear of the buttons
    CreateButton(scene, card, "ReadMoreButton", "Read more", {40, -80}, {300, 100}, colors::kAccent, 40);
    CreateButton(scene, card, "CloseButton", "Close", {350, -80}, {220, 100}, colors::kSurfaceRaised, 40);
    return card;
}

SceneObject& OpenStoryCard(Scene& scene, const Template& cardTemplate, SceneObject* parent, Vec2 position,
                           StrapiAPI* api, const Story& story, LifetimeToken owner, std::function<void()> onReadMore,
                           std::function<void(SceneObject*)> onClose) {
    SceneObject& card = scene.Instantiate(cardTemplate, parent);
    if (auto* rect = card.GetComponent<RectTransform>()) rect->anchoredPosition = position;
    if (auto* title = card.GetComponentInChildren<Text>(true)) title->setText(story.Title);
    if (Button* readMore = ChildButton(card, "ReadMoreButton"))
        readMore->onClick.AddListener(owner, std::move(onReadMore));
    if (Button* close = ChildButton(card, "CloseButton")) {
        SceneObject* cardObject = &card;
        close->onClick.AddListener(owner, [onClose = std::move(onClose), cardObject] { onClose(cardObject); });
    }
    ShowServerPicture(api, CardPicture(card), story.ThumbnailURL);
    return card;
}

}  // namespace vesk
