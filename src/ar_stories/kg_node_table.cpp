// The node table of the AR scene controllers: the stories request loop, the
// table built from a story list, the related stories of every node and the
// node list.
#include <algorithm>
#include <cmath>

#include "ar_stories/kg_scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/net/json_util.h"
#include "platform/services/location.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_rect.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/strapi_api.h"
#include "story_view/stories_notice.h"

namespace vesk {
namespace {

// A missing element and a value without text both come out as "", so callers cannot tell them from
// an empty text.
std::string TextAt(const Json& element, std::initializer_list<JsonPathStep> path) {
    return JsonValueText(JsonPath(element, path)).value_or("");
}

}  // namespace

// --- stories request loop ------------------------------------------------------

void KGSceneController::GetNearbyStoriesWithDelay() {
    // All settings and callbacks have to be in place before Start at the end. The callbacks hold a
    // plain `this` because the loader is a member of the controller.
    storiesLoader_.maxStories = kMaxNodes;
    storiesLoader_.tooLongPrefix = "The stories answer holds";
    storiesLoader_.tooLongVerb = "using";
    storiesLoader_.firstListOnly = !takesLaterStoriesAnswers();
    // After the query's last failure the loop ends and the scene offers Retry
    // (which starts it again).
    storiesLoader_.stopAfterFailure = true;
    // A kept curator sign-in needs no login: the query could go out before
    // the location service has its first fix, and ask around (0, 0).
    storiesLoader_.readyToAsk = [this] { return Location(engine()).status() != LocationServiceStatus::Initializing; };
    // OnStoriesAnswer sets this flag, not the loader, so a failed request leaves it unset.
    storiesLoader_.done = [this] { return storiesReceived; };
    storiesLoader_.send = [this](StrapiAPI& api, StrapiAPI::TextCallback answer) {
        // Read when the query goes out, so a repeated query asks around the place where the phone
        // is by then.
        const LocationInfo where = Location(engine()).lastData();
        api.GetStoriesByLocation(where.latitude, where.longitude, std::move(answer));
    };
    storiesLoader_.deliver = [this](Result<std::vector<Story>> stories) { OnStoriesAnswer(std::move(stories)); };
    storiesLoader_.Start(strapiAPI);
}

// Only a failed request shows the notice and leaves storiesReceived unset. Any other error counts
// as an answer and goes on to BuildNodeTable, which then keeps the table it has.
void KGSceneController::OnStoriesAnswer(Result<std::vector<Story>> stories) {
    if (!stories && stories.error() == StoryListLoader::kRequestFailed) {
        engine().log().Warning("The nearby stories could not be loaded; Retry asks again");
        if (storiesNotice) storiesNotice->ShowRequestFailed();
        return;
    }
    // A controller that does not take later answers keeps its first table, so the node indices its
    // hotspots are named by stay valid.
    if (storiesReceived && !takesLaterStoriesAnswers()) return;
    storiesReceived = true;
    if (snackbar) snackbar->SnackbarTextUpdate(std::string("Processing data."));
    BuildNodeTable(stories);
}

// --- node table ---------------------------------------------------------------------

void KGSceneController::OnNodeStored(const std::shared_ptr<KGNode>&, int) {}

// Builds the table from a given text with the same reader and limit as a server answer. The limits
// are set here too, since this may run before GetNearbyStoriesWithDelay has set them.
void KGSceneController::ProcessJson(const std::string& json) {
    storiesLoader_.maxStories = kMaxNodes;
    storiesLoader_.tooLongPrefix = "The stories answer holds";
    storiesLoader_.tooLongVerb = "using";
    BuildNodeTable(storiesLoader_.Read(json));
}

// On an error the old table stays, but the related stories, the node list and the closing hook
// still run for it. On success a node's index equals its story's place in the answer: with three
// stories of which the second is unpublished, nodes stand at 0 and 2, entry 1 is null and
// nodeCount is 3.
void KGSceneController::BuildNodeTable(const Result<std::vector<Story>>& stories) {
    // The server sends a page of stories; an answer with more entries must
    // not grow the scene (hotspots, icons, requests) by an untrusted amount:
    // the loader reads the first kMaxNodes.
    if (stories) {
        const std::size_t count = stories->size();
        nodeCount = static_cast<int>(count);
        allNodes.assign(count, nullptr);
        indicesOfNodes.clear();
        // Called when the old entries are gone and before the first OnNodeStored, so whatever a
        // controller keeps per node can be dropped without touching the new nodes.
        OnNodeTableReplaced();
        for (std::size_t i = 0; i < count; ++i) {
            const Story& story = (*stories)[i];
            indicesOfNodes.push_back(static_cast<int>(i));
            if (!story.Published) continue;
            auto node = std::make_shared<KGNode>();
            node->wid = story.Id.value_or("");
            node->label = story.Title;
            node->description = story.Content;
            node->anchor_id = story.AnchorId.value_or("");
            node->anchor_lat = story.LatitudeText.value_or("");
            node->anchor_lon = story.LongitudeText.value_or("");
            node->anchor_alt = story.AltitudeText.value_or("");
            for (std::size_t k = 0; k < Story::kMediaSlots; ++k) {
                const std::optional<std::string>& url = story.Pictures[k];
                // An empty path leaves its slot unset and the later pictures keep their slot
                // numbers.
                if (url && !url->empty()) node->image_urls[k] = *url;
            }
            for (std::size_t k = 0; k < Story::kMediaSlots; ++k) {
                const std::optional<std::string>& url = story.Videos[k];
                // Videos get their full address here, while pictures stay server-relative. Without
                // an API object the path is kept as it came.
                if (url) node->video_urls[k] = strapiAPI ? strapiAPI->getFullVideoURL(*url) : *url;
            }
            node->external_url = story.Link;
            if (story.Transform) node->offset = *story.Transform;
            allNodes[i] = node;
            // Comes last for each node, so the hook sees it complete and already in the table.
            OnNodeStored(node, static_cast<int>(i));
        }
    }
    // Also reached with a kept table after an error. The routine then starts over, but nodes whose
    // neighbours have arrived are skipped, so only the open ones are asked for again.
    if (!allNodes.empty()) {
        if (relatedRoutine_) StopRoutine(relatedRoutine_);  // an older table's requests are moot
        relatedRoutine_ = StartRoutine(_FetchAndProcessRelatedStories(allNodes));
    }
    PopulateNodesToggleGroup();
    OnNodeTableBuilt();
}

std::string KGSceneController::StoriesNearbyText() const {
    // Counts the nodes rather than using nodeCount, which includes unpublished stories: three
    // stories with one unpublished read "2 stories nearby".
    const auto stories = std::count_if(allNodes.begin(), allNodes.end(), [](const auto& n) { return n != nullptr; });
    if (stories == 0) return "No stories here yet";
    return std::to_string(stories) + (stories == 1 ? " story" : " stories") + " nearby — look around";
}

void KGSceneController::OnNodeTableBuilt() {
    std::string text = StoriesNearbyText();
    // The notice is put before the count and then cleared, so it shows with one table only.
    if (!pendingNotice.empty()) text = pendingNotice + " " + text;
    pendingNotice.clear();
    if (snackbar) snackbar->SnackbarTextUpdate(text);
}

// Asks for the related stories one node after another, then waits until every request has been
// answered. The list is a copy of shared pointers, so the nodes stay alive even if a new table
// replaces allNodes during a wait.
Routine KGSceneController::_FetchAndProcessRelatedStories(std::vector<std::shared_ptr<KGNode>> nodes) {
    struct Progress {
        int requested = 0;
        int processed = 0;
    };
    // Shared with the callbacks, because an answer can still arrive after StopRoutine has ended
    // this routine and its frame is gone.
    auto progress = std::make_shared<Progress>();
    for (const std::shared_ptr<KGNode>& node : nodes) {
        // A node's neighbours arrive once; a table kept from an earlier answer is not asked again.
        if (!node || node->neighboursReceived || !strapiAPI) continue;
        ++progress->requested;
        strapiAPI->GetStoryConnections(node->wid,
                                       [this, token = lifetime(), node, progress](Result<std::string> answer) {
                                           // The answer may come after the controller is
                                           // destroyed, so the token is tested before anything is
                                           // reached through `this`.
                                           if (token.expired()) return;
                                           if (answer) ProcessRelatedStories(*node, *answer);
                                           // Counts failed answers too; otherwise a single failure
                                           // would keep the final wait from ever ending.
                                           ++progress->processed;
                                       });
        // Spaces out the requests. Skipped nodes do not get here, so they cost no waiting time.
        co_await WaitForSeconds(kRelatedRequestInterval);
    }
    // GCC 12 mis-destroys a lambda with owning captures inside a co_await operand
    // (the shared count drops one time too many): wait through a plain pointer,
    // kept alive by `progress` in this frame.
    const Progress* counts = progress.get();
    co_await WaitUntil([counts] { return counts->processed >= counts->requested; });
}

void KGSceneController::ProcessRelatedStories(KGNode& node, const std::string& answer) {
    if (node.neighboursReceived) return;  // the arrays are not replaced
    std::optional<Json> doc = ParseJson(answer);
    // Returns before neighboursReceived is set, so a node with an unreadable answer is asked for
    // again if the routine runs over it once more.
    if (!doc || !doc->is_array()) {
        engine().log().Warning("Related stories of story " + node.wid + " are not a list");
        return;
    }
    const std::size_t n = doc->size();
    // An empty list counts as received as well: the node has no related stories and is not asked
    // again. All arrays get the length n, so one index fits them all, and a field missing in an
    // entry leaves its default there.
    node.neighboursReceived = true;
    node.neighbour_label.assign(n, "");
    node.neighbour_wid.assign(n, "");
    node.relation_type.assign(n, "");
    node.neighbour_description.assign(n, "");
    node.neighbours_images_url.assign(n, std::nullopt);
    node.neighbours_videos_url.assign(n, std::nullopt);
    node.neighbours_link.assign(n, std::nullopt);
    for (std::size_t k = 0; k < n; ++k) {
        const Json& entry = (*doc)[k];
        node.neighbour_label[k] = TextAt(entry, {"neighbor_label"});
        node.neighbour_wid[k] = TextAt(entry, {"neighbor_wid"});
        node.neighbour_description[k] = TextAt(entry, {"neighbor_description"});
        node.relation_type[k] = TextAt(entry, {"relation_type"});
        // A missing, empty or malformed list stays nullopt, so a list that is present holds at
        // least one path.
        if (const Json* images = JsonGet(entry, "neighbor_images"); images && images->is_array() && !images->empty()) {
            std::vector<std::string> paths;
            // An element without text becomes "" instead of being dropped, which keeps the places
            // of the pictures after it.
            for (const Json& p : *images) paths.push_back(JsonValueText(&p).value_or(""));
            node.neighbours_images_url[k] = std::move(paths);
        }
        if (const Json* videos = JsonGet(entry, "neighbor_videos"); videos && videos->is_array() && !videos->empty()) {
            std::vector<std::string> urls;
            for (const Json& p : *videos) {
                std::string path = JsonValueText(&p).value_or("");
                urls.push_back(strapiAPI ? strapiAPI->getFullVideoURL(path) : path);
            }
            node.neighbours_videos_url[k] = std::move(urls);
        }
        if (auto link = TextAt(entry, {"neighbor_link"}); !link.empty()) node.neighbours_link[k] = std::move(link);
        // Starts from 0 and runs through once per node, thanks to the check at the top, so it ends
        // equal to n.
        ++node.neighbour_count;
    }
}

// --- node list ----------------------------------------------------------------------

void KGSceneController::PopulateNodesToggleGroup() {
    if (!NodesToggleGroup) return;
    if (auto* rect = NodesToggleGroup->GetComponent<RectTransform>()) {
        // With the pivot at the top edge the list grows downwards when its height changes. For ten
        // stories and a row pitch of 110 the height is 10 * 110 + 20 = 1120.
        rect->pivot.y = 1;
        rect->SetSizeWithCurrentAnchors(1, static_cast<float>(nodeCount) * nodeRowPitch + 20);
    }
    // A shorter table is not left scrolled past its end, out of sight.
    if (SceneObject* view = NodesToggleGroup->parent())
        if (auto* scroll = view->GetComponent<ScrollRect>(); scroll && scroll->content) scroll->ScrollBy({0, 0});
    // The pointers are collected first, so destroying a row cannot disturb the walk over the
    // children.
    std::vector<SceneObject*> old;
    for (auto& child : NodesToggleGroup->children()) old.push_back(child.get());
    for (SceneObject* child : old)
        if (!child->destroyed()) scene().Destroy(*child);
    if (!nodeToggleTemplate) return;
    ToggleGroup* group = NodesToggleGroup->GetComponent<ToggleGroup>();
    // Moves down only for nodes that get a row, so unpublished and untitled stories leave no gap
    // between the rows.
    float y = nodeFirstRow;
    for (const std::shared_ptr<KGNode>& node : allNodes) {
        if (!node || node->label.empty()) continue;
        SceneObject& o = scene().Instantiate(nodeToggleTemplate, NodesToggleGroup);
        Toggle* toggle = o.GetComponent<Toggle>();
        if (toggle && group) toggle->setGroup(group);
        Text* label = nullptr;
        if (SceneObject* l = o.FindChild("Label")) label = l->GetComponent<Text>();
        if (label) label->setText(node->label);
        // The lifetime token ties the listener to this controller. The plain label pointer belongs
        // to a child of the same toggle, so it goes when the toggle goes.
        if (toggle)
            toggle->onValueChanged.AddListener(lifetime(), [this, label](bool on) { OnNodeToggled(on, label); });
        if (auto* r = o.GetComponent<RectTransform>()) r->anchoredPosition = {0, y};
        y -= nodeRowPitch;
    }
}

// Runs for switching on and off alike, and the save button follows the toggle's state. The node is
// looked up by the caption, so of several stories with the same title the first in the table is
// selected; when none matches, selectedNode stays as it was.
void KGSceneController::OnNodeToggled(bool enabled, Text* label) {
    if (SaveKGButton) SaveKGButton->SetActive(enabled);
    if (!label) return;
    const std::string& text = label->text();
    for (const std::shared_ptr<KGNode>& node : allNodes) {
        if (node && node->label == text) {
            selectedNode = node;
            return;
        }
    }
}

}  // namespace vesk
