// Hotspot, connection and model operations of the AR scene controllers: the
// hotspot info box, the story tab, the story models and their drift
// correction.
#include <charconv>

#include "ar_stories/ar_object.h"
#include "ar_stories/kg_scene_controller.h"
#include "platform/engine/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "story_view/story_detail_panel.h"
#include "story_view/story_text.h"

namespace vesk {
namespace {

constexpr float kInfoContentHeight = 311;

// Changes ASCII letters only and ignores the locale; the bytes of accented UTF-8 letters pass
// through unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void SetText(Text* t, const std::string& s) {
    if (t) t->setText(s);
}

}  // namespace

// Gives the table index at the end of a hotspot name, or -1. The whole rest after the prefix has
// to be a number: "12" gives 12, while "12a", "-3", an empty rest or a number too large for int
// give -1.
int KGSceneController::NodeIndexOfHotspot(const std::string& name) {
    const std::string prefix = kHotspotPrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    int index = -1;
    auto [end, ec] = std::from_chars(first, last, index);
    if (ec != std::errc() || end != last || index < 0) return -1;
    return index;
}

// Null for an index outside the table and also for a story that is not published, whose entry
// stays null. The table owns the node, so the plain pointer is good only until BuildNodeTable
// replaces the entries; whoever keeps a node longer needs the shared pointer.
KGNode* KGSceneController::NodeAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= allNodes.size()) return nullptr;
    return allNodes[static_cast<std::size_t>(index)].get();
}

void KGSceneController::ShowInfoBox() {
    if (inf) inf->SetActive(true);
}

void KGSceneController::SetContentSize() {
    if (!InfoParentContent) return;
    InfoParentContent->sizeDelta = {0, kInfoContentHeight};
    // A story shown in the box starts at the top of its text.
    if (auto* scroll = InfoParentContent->gameObject().GetComponent<ScrollRect>(); scroll && scroll->content)
        scroll->content->anchoredPosition.y = 0;
}

void KGSceneController::SetStoryTabVideo(const std::optional<std::string>& firstVideo) {
    if (storyTab) storyTab->SetVideoAtOpen(firstVideo);
}

void KGSceneController::click_hotspot(const std::string& hotspotName) {
    // The hotspot chosen before folds its icons.
    if (SceneObject* previous = selectedHotspot.get()) {
        // The previous hotspot may be the very one just tapped; it is folded as well. The flag is
        // cleared together with the clip so that both tell the same state, and a hotspot already
        // folded does not play the clip again.
        auto* hotspot = previous->GetComponent<ARObject>();
        if (hotspot && hotspot->shownConnections) {
            hotspot->shownConnections = false;
            if (auto* animator = previous->GetComponent<Animator>()) animator->Play("hide_kg_items");
        }
    }
    selectedHotspot = scene().Find(hotspotName);
    SetContentSize();
    _selectedNodeID = NodeIndexOfHotspot(hotspotName);
    KGNode* node = NodeAt(_selectedNodeID);
    // By now the selection has already moved to the tapped name, but the box's texts and the story
    // tab still hold the story shown before.
    if (!node) {
        engine().log().Warning("No story for hotspot " + hotspotName);
        return;
    }
    // Kept for OnReadMoreClicked, which shows this picture in the story tab.
    imageURL = node->image_urls[0];
    SetText(InfoParentTitle, node->label);
    SetText(InfoParentText, node->description);
    if (InfoParentStoryText) ShowStoryText(*InfoParentStoryText, node->description);
    ShowInfoBox();
    SetStoryTabVideo(node->video_urls[0]);
    if (!storyTab) return;
    storyTab->SetExternalLink(node->external_url);
    // Has to come before the loop, which writes only the slots this node fills and so cannot clear
    // what the story before left in the others.
    storyTab->ResetMediaLists();
    // The bound is the panel's slot count but it also indexes the node's arrays, so it must not
    // exceed KGNode::kMediaSlots.
    for (std::size_t k = 0; k < StoryDetailPanel::kMediaSlots; ++k) {
        if (node->image_urls[k] && !node->image_urls[k]->empty()) storyTab->otherImagesURL[k] = node->image_urls[k];
        if (node->video_urls[k]) storyTab->otherVideosURL[k] = node->video_urls[k];
    }
    if (setsPlayButtonOnHotspot()) storyTab->UpdatePlayButton();
}

// Fills the same info box and story tab as click_hotspot, but from the node's neighbour arrays.
// Those are empty until the related stories have arrived, so an earlier call ends in the warning.
// The selected hotspot and _selectedNodeID stay as they are.
void KGSceneController::ClickConnections(int hotspotNode, int connection) {
    KGNode* node = NodeAt(hotspotNode);
    if (!node || connection < 0 || static_cast<std::size_t>(connection) >= node->neighbour_label.size()) {
        engine().log().Warning("No related story " + std::to_string(connection) + " of node " +
                               std::to_string(hotspotNode));
        return;
    }
    const auto c = static_cast<std::size_t>(connection);
    SetContentSize();
    SetText(InfoParentTitle, node->neighbour_label[c]);
    // Only neighbour_label was checked against the index, so each of the other arrays is checked
    // for itself and a short one gives an empty value.
    const std::string description = c < node->neighbour_description.size() ? node->neighbour_description[c] : "";
    SetText(InfoParentText, description);
    if (InfoParentStoryText) ShowStoryText(*InfoParentStoryText, description);
    // A named object, because `images` and `videos` are references and point to it when the array
    // has no such entry; it has to live as long as they do.
    const std::optional<std::vector<std::string>> none;
    const auto& images = c < node->neighbours_images_url.size() ? node->neighbours_images_url[c] : none;
    const auto& videos = c < node->neighbours_videos_url.size() ? node->neighbours_videos_url[c] : none;
    imageURL = images && !images->empty() ? std::optional<std::string>(images->front()) : std::nullopt;
    ShowInfoBox();
    if (storyTab) storyTab->ResetMediaLists();
    SetStoryTabVideo(videos && !videos->empty() ? std::optional<std::string>(videos->front()) : std::nullopt);
    if (!storyTab) return;
    // The tab's link is the shown story's, not the hotspot's.
    storyTab->SetExternalLink(c < node->neighbours_link.size() ? node->neighbours_link[c] : std::nullopt);
    // Entries beyond the panel's slots are dropped. An empty path is skipped but keeps its place:
    // with "a", "", "b" the slots 0 and 2 are set.
    for (std::size_t k = 0; images && k < images->size() && k < StoryDetailPanel::kMediaSlots; ++k)
        if (!(*images)[k].empty()) storyTab->otherImagesURL[k] = (*images)[k];
    for (std::size_t k = 0; videos && k < videos->size() && k < StoryDetailPanel::kMediaSlots; ++k)
        storyTab->otherVideosURL[k] = (*videos)[k];
}

// Copies the title, text and picture from what the info box shows, so it serves a hotspot's own
// story and a related one alike. The video, link and media lists are not set here: click_hotspot
// or ClickConnections has already handed them to the tab.
void KGSceneController::OnReadMoreClicked() {
    if (!storyTab) return;
    storyTab->ShowPanel();
    if (storyTab->InfoTabTitle) storyTab->InfoTabTitle->setText(InfoParentTitle ? InfoParentTitle->text() : "");
    if (storyTab->InfoTabContent) storyTab->InfoTabContent->setText(InfoParentText ? InfoParentText->text() : "");
    storyTab->ShowStoryText(InfoParentText ? InfoParentText->text() : "");
    storyTab->ShowPicture(imageURL);
}

void KGSceneController::LateUpdate() {
    // Tested every frame rather than once, so a curator tool that other code switches on is
    // switched off again as long as hideCuratorTools is set.
    if (!hideCuratorTools) return;
    for (SceneObject* tool : curatorTools)
        if (tool && tool->activeSelf()) tool->SetActive(false);
}

void KGSceneController::OnCloseHotspotBoxClicked() {
    if (inf) inf->SetActive(false);
}

// --- models -------------------------------------------------------------------------

Routine KGSceneController::SpawnAfterDelay(std::string label, Vec3 position, Quat rotation, Vec3 scale, float delay,
                                           SceneObjectRef anchor) {
    co_await WaitForSeconds(delay);
    SpawnModelByName(label, position, rotation, scale, anchor);
}

// The routine takes its arguments by value because it outlives this call: a reference to the
// caller's label could dangle by the time the delay is over.
void KGSceneController::CallSpawnWithDelay(const std::string& label, Vec3 position, Quat rotation, Vec3 scale,
                                           SceneObjectRef anchor) {
    StartRoutine(SpawnAfterDelay(label, position, rotation, scale, static_cast<float>(kSpawnDelay), anchor));
}

// Finds the model by the story's title, compared as a whole and without regard to ASCII case; any
// other title gets the binoculars. The table holds pointers to members, so one static table serves
// every controller while the templates come from its own `models`.
const Template* KGSceneController::ModelTemplateFor(const std::string& label) const {
    static const std::pair<const char*, Template StoryModelTemplates::*> kTable[] = {
        {"renzo palmeri", &StoryModelTemplates::boat},       {"chiara donelli", &StoryModelTemplates::bench},
        {"lucia ferrandi", &StoryModelTemplates::chair},     {"fabio cornaldi", &StoryModelTemplates::note},
        {"sara tendolfi", &StoryModelTemplates::canoe},      {"ugo sestrini", &StoryModelTemplates::longSeashell},
        {"wanda orsetti", &StoryModelTemplates::coffee},     {"marta colvenzi", &StoryModelTemplates::painting},
        {"elena rovasco", &StoryModelTemplates::donut},      {"aldo verrani", &StoryModelTemplates::seashell},
        {"pietro lambusi", &StoryModelTemplates::postcards}, {"bruno tavelli", &StoryModelTemplates::cup},
    };
    const std::string key = Lower(label);
    const Template* chosen = &models.binoculars;
    for (const auto& [name, member] : kTable)
        if (key == name) chosen = &(models.*member);
    // A listed title whose template is not set gives null, not the binoculars, and
    // SpawnModelByName then spawns nothing.
    return *chosen ? chosen : nullptr;
}

void KGSceneController::SpawnModelByName(const std::string& label, Vec3 position, Quat rotation, Vec3 scale,
                                         SceneObjectRef anchor) {
    const Template* t = ModelTemplateFor(label);
    if (!t) return;
    SceneObject& model = scene().Instantiate(*t, position, rotation);
    model.localScale = scale;
    spawnedModels.emplace_back(&model);
    StartRoutine(TrackAndCorrectDrift(&model, anchor));
}

// Runs once for each spawned model and ends by itself when the model or the anchor is gone. With
// an empty anchor it ends at once, and the model stays where it was spawned.
Routine KGSceneController::TrackAndCorrectDrift(SceneObjectRef model, SceneObjectRef anchor) {
    while (model && anchor) {
        co_await WaitForSeconds(kDriftCheckInterval);
        // Either object may have been destroyed during the wait, so the test at the top of the
        // loop no longer holds here.
        if (!model || !anchor) break;
        // The place is worked out anew from the anchor at each check, as the anchor itself may
        // move. Deviations up to kMaxDrift are left alone, so small shifts do not make the model
        // jump.
        const Vec3 place = ModelPlaceFor(anchor->position(), 0);
        if (glm::length(model->position() - place) > kMaxDrift) model->setPosition(place);
    }
}

// The drift routines need no stopping here: each finds its model gone at its next check and ends.
void KGSceneController::ClearAllSpawnedModels() {
    for (SceneObjectRef& m : spawnedModels)
        if (SceneObject* o = m.get()) scene().Destroy(*o);
    spawnedModels.clear();
}

}  // namespace vesk
