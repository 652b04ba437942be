/*
 * Loads the published stories and opens the one whose title matches the object a touch hits. Start
 * prepares the panel and starts the loader, whose answer reaches OnStories and fills `stories`.
 * From then on Update turns a new touch into a ray, HandleRaycast compares the hit object's name
 * with the titles through Normalize, and OnStoryClicked replaces the open card. That card leads on
 * to OnReadMoreClicked, which fills the panel, or to OnCloseClicked. StoryMapInfoArray ties these
 * together: they destroy a card only while it is listed there.
 */
#include "immersive/immersive.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/utf8.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "shell/phone_haptic.h"
#include "story_service/story_reader.h"
#include "story_service/strapi_api.h"
#include "story_view/stories_notice.h"
#include "story_view/story_card_ui.h"
#include "story_view/story_detail_panel.h"

namespace vesk {
namespace {

bool Alive(const SceneObject* o) {
    return o && !o->destroyed();
}

// Appends the lower-case form of one code point as UTF-8: ASCII, and the
// capitals of Latin-1 and Latin Extended-A, which titles of European places use.
void AppendLower(char32_t c, std::string& out) {
    if (c >= U'A' && c <= U'Z')
        c += 32;
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        c += 32;
    else if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178) {
        // Pairs of capital and small letter, capitals first; the ranges
        // 0x139..0x148 and 0x179..0x17E start their pairs one later.
        const bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // Outside the shifted ranges the capital is even, inside them odd: 0x100 becomes 0x101 and
        // 0x141 becomes 0x142. A small letter fails the test and stays.
        if ((c % 2 == 0) != shifted) c += 1;
    } else if (c == 0x178) {
        // This capital's small form lies back in Latin-1, so neither adding 32 nor adding 1 would
        // reach it.
        c = 0xFF;
    }
    AppendUtf8(out, c);
}

}  // namespace

std::string Immersive::Normalize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence; 0 marks a byte that cannot start one,
        // such as a stray continuation byte.
        const int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the text is invalid from the outset, which keeps the
        // loop below from reading past the end.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: 0xC3 0x89 gives (0x03 << 6) | 0x09 = 0xC9,
            // which AppendLower turns into 0xE9.
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {  // bytes that are not UTF-8 stay as they are
            out.push_back(text[i++]);
            continue;
        }
        i += static_cast<std::size_t>(length);
        if (c == U' ') continue;
        AppendLower(c, out);
    }
    return out;
}

void Immersive::Start() {
    if (panel) {
        panel->variant = DetailPanelVariant::Immersive;
        panel->HidePanel();
        panel->HideVideoView();
        // The panel's own Back button ("BackButton") closes it and ends the open card's block.
        if (infoTab)
            if (SceneObject* back = infoTab->FindChild("BackButton"))
                panel->InfoTabBackButton = back->GetComponent<Button>();
        panel->BindButtons();
        if (panel->InfoTabBackButton)
            panel->InfoTabBackButton->onClick.AddListener(lifetime(), [this] { blockRaycast = false; });
    }
    StartStoryLoader();
}

void Immersive::ReloadStories() {
    // Has to be cleared before the loader starts, because its `done` callback reads this flag.
    storiesReceived = false;
    StartStoryLoader();
}

void Immersive::StartStoryLoader() {
    // One loader at a time; answers to an earlier loader's requests are dropped.
    storyLoader_.AskForNewest(kListSize);
    storyLoader_.done = [this] { return storiesReceived; };
    storyLoader_.deliver = [this](Result<std::vector<Story>> read) { OnStories(std::move(read)); };
    storyLoader_.Start(strapiAPI);
}

void Immersive::OnStories(Result<std::vector<Story>> read) {
    // Set for a failed read as well, so `done` holds after either outcome and another try goes
    // through ReloadStories.
    storiesReceived = true;
    TakePublishedStories(storiesNotice, std::move(read), stories);
}

void Immersive::ProcessJson(std::string_view json) {
    storyLoader_.maxStories = kListSize;
    if (auto read = storyLoader_.Read(json)) AppendPublished(std::move(*read), stories);
}

void Immersive::Update() {
    Input& input = engine().input();
    if (input.touchCount() == 0) return;
    const Touch& touch = input.GetTouch(0);
    // Only the frame in which the finger lands counts, so holding or dragging it does not select
    // again.
    if (touch.phase != TouchPhase::Began) return;
    if (EventSystem::Of(engine()).IsPointerOverGameObject(touch.fingerId)) return;
    Camera* camera = Camera::main(scene());
    if (!camera) return;
    HandleRaycast(camera->ScreenPointToRay(touch.position));
}

void Immersive::HandleRaycast(const Ray& ray) {
    RaycastHit hit;
    if (!Physics::Raycast(scene(), ray, hit) || !hit.object()) return;
    const std::string name = hit.object()->name();
    engine().log().Info("Hit: " + name);
    const std::string wanted = Normalize(name);
    for (const Story& story : stories) {
        // An object "Cathedral Steps" is compared as "cathedralsteps". Of several stories with
        // equal titles the first in the list wins; without a match, as for the ground, nothing
        // opens.
        if (Normalize(story.Title) != wanted) continue;
        engine().log().Info("Found story: " + story.Title);
        const Story chosen = story;  // the list may change while the story is open
        OnStoryClicked(chosen);
        return;
    }
}

void Immersive::RemoveCards() {
    for (SceneObject* card : StoryMapInfoArray)
        if (Alive(card)) scene().Destroy(*card);
    StoryMapInfoArray.clear();
}

void Immersive::OnStoryClicked(const Story& story) {
    PhoneHaptic::Vibrate(engine(), 10);
    // Clearing first keeps the list at one card at most, even when another place is touched while
    // a card is open.
    RemoveCards();
    if (clickedStoryInfo) {
        SceneObject& card = OpenStoryCard(
            scene(), clickedStoryInfo, canvasContainer, kCardPosition, strapiAPI, story, lifetime(),
            [this, story] { OnReadMoreClicked(story); }, [this](SceneObject* closed) { OnCloseClicked(closed); });
        StoryMapInfoArray.push_back(&card);
        blockRaycast = true;
    }
    // Done as the card opens: OnReadMoreClicked sets text, link and picture but not the media
    // lists, so it relies on this call having come first.
    if (panel) panel->FillMediaLists(story);
}

void Immersive::OnReadMoreClicked(const Story& story) {
    PhoneHaptic::Vibrate(engine(), 10);
    // `blockRaycast` is left as it is here; the Back button's listener from Start clears it once
    // the panel is closed.
    RemoveCards();
    engine().log().Info("Read More Clicked for Story: " + story.Title);
    if (!panel) return;
    panel->ShowPanel();
    if (panel->InfoTabTitle) panel->InfoTabTitle->setText(story.Title);
    if (panel->InfoTabContent) panel->InfoTabContent->setText(story.Content);
    panel->ShowStoryText(story.Content);
    panel->SetExternalLink(story.Link);
    panel->ShowPicture(story.ImageURL.empty() ? std::nullopt : std::optional<std::string>(story.ImageURL));
}

void Immersive::OnCloseClicked(SceneObject* card) {
    blockRaycast = false;
    PhoneHaptic::Vibrate(engine(), 10);
    auto it = std::find(StoryMapInfoArray.begin(), StoryMapInfoArray.end(), card);
    // A card that RemoveCards has already taken out is not in the list, so a late close does not
    // destroy it again.
    if (it == StoryMapInfoArray.end()) return;
    StoryMapInfoArray.erase(it);
    if (Alive(card)) scene().Destroy(*card);
}

void Immersive::SwitchToHomeScene() {
    PhoneHaptic::Vibrate(engine(), 10);
    engine().scenes().LoadScene("Home");
}

}  // namespace vesk
