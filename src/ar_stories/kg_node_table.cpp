// The node table of the AR scene controllers: the stories request loop, the
// table built from a story list, the related stories of every node and the
// node list.
#include <algorithm>
#include <cmath>
#include <memory>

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

std::string TextAt(const Json& element, std::initializer_list<JsonPathStep> path) {
    return JsonValueText(JsonPath(element, path)).value_or("");
}

float FloatOf(const Json* object, const char* key) {
    auto v = JsonNumber(JsonGet(object, key));
    return v && std::isfinite(*v) ? static_cast<float>(*v) : 0.0f;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// --- stories request loop ------------------------------------------------------

void KGSceneController::GetNearbyStoriesWithDelay() {
    if (storiesLoop_) StopRoutine(storiesLoop_);
    storiesLoop_ = StartRoutine(StoriesRequestLoop());
}

Routine KGSceneController::StoriesRequestLoop() {
    while (!storiesReceived) {
        if (!strapiAPI || !strapiAPI->isLoggedIn) {
            co_await WaitForSeconds(kLoginPollInterval);
            continue;
        }
        // A kept curator sign-in needs no login: the query could go out before
        // the location service has its first fix, and ask around (0, 0).
        if (Location(engine()).status() == LocationServiceStatus::Initializing) {
            co_await WaitForSeconds(kLoginPollInterval);
            continue;
        }
        const LocationInfo where = Location(engine()).lastData();
        // 0: on its way, 1: answered, 2: failed for good.
        auto outcome = std::make_shared<int>(0);
        strapiAPI->GetStoriesByLocation(where.latitude, where.longitude,
                                        [this, token = lifetime(), outcome](std::optional<std::string> answer) {
                                            *outcome = answer ? 1 : 2;
                                            if (token.expired() || !answer) return;
                                            if (storiesReceived && !takesLaterStoriesAnswers()) return;
                                            storiesReceived = true;
                                            if (snackbar) snackbar->SnackbarTextUpdate(std::string("Processing data."));
                                            ProcessJson(*answer);
                                        });
        // One query at a time, with its retries; after its last failure the
        // loop ends and the scene offers Retry (which starts it again).
        // (through a plain pointer: GCC 12 mis-destroys owning captures in a co_await operand)
        const int* ended = outcome.get();
        co_await WaitUntil([ended] { return *ended != 0; });
        if (*outcome == 2) {
            engine().log().Warning("The nearby stories could not be loaded; Retry asks again");
            if (storiesNotice) storiesNotice->ShowRequestFailed();
            co_return;
        }
        if (!storiesReceived) co_await WaitForSeconds(kStoriesQueryInterval);
    }
}

// --- node table ---------------------------------------------------------------------

void KGSceneController::OnNodeStored(const std::shared_ptr<KGNode>&, int) {}

void KGSceneController::ProcessJson(const std::string& json) {
    std::optional<Json> doc = ParseJson(json);
    const Json* data = doc ? JsonGet(*doc, "data") : nullptr;
    if (data && data->is_array()) {
        // The server sends a page of stories; an answer with more entries must
        // not grow the scene (hotspots, icons, requests) by an untrusted amount.
        const std::size_t count = std::min(data->size(), static_cast<std::size_t>(kMaxNodes));
        if (count < data->size())
            engine().log().Warning("The stories answer holds " + std::to_string(data->size()) +
                                   " entries; using the first " + std::to_string(count));
        nodeCount = static_cast<int>(count);
        allNodes.assign(count, nullptr);
        indicesOfNodes.clear();
        OnNodeTableReplaced();
        for (std::size_t i = 0; i < count; ++i) {
            const Json& e = (*data)[i];
            indicesOfNodes.push_back(static_cast<int>(i));
            if (Lower(TextAt(e, {"attributes", "isPublished"})) == "false") continue;
            auto node = std::make_shared<KGNode>();
            node->wid = TextAt(e, {"id"});
            node->label = TextAt(e, {"attributes", "title"});
            node->description = TextAt(e, {"attributes", "content"});
            node->anchor_id = TextAt(e, {"attributes", "anchor_id"});
            node->anchor_lat = TextAt(e, {"attributes", "latitude"});
            node->anchor_lon = TextAt(e, {"attributes", "longitude"});
            node->anchor_alt = TextAt(e, {"attributes", "altitude"});
            for (int k = 0; k < KGNode::kMediaSlots; ++k) {
                std::string url = TextAt(e, {"attributes", "cover_image", "data", k, "attributes", "url"});
                if (!url.empty()) node->image_urls[static_cast<std::size_t>(k)] = std::move(url);
            }
            if (const Json* video = JsonPath(e, {"attributes", "video"})) {
                for (int k = 0; k < KGNode::kMediaSlots; ++k) {
                    auto url = JsonValueText(JsonPath(video, {"data", k, "attributes", "url"}));
                    if (!url) continue;
                    node->video_urls[static_cast<std::size_t>(k)] = strapiAPI ? strapiAPI->getFullVideoURL(*url) : *url;
                }
            }
            node->external_url = JsonValueText(JsonPath(e, {"attributes", "link"}));
            const Json* first = JsonAt(JsonPath(e, {"attributes", "object_transform"}), 0);
            if (first && first->is_object())
                node->offset = {FloatOf(first, "x"), FloatOf(first, "y"), FloatOf(first, "z")};
            allNodes[i] = node;
            OnNodeStored(node, static_cast<int>(i));
        }
    }
    if (!allNodes.empty()) {
        if (relatedRoutine_) StopRoutine(relatedRoutine_);  // an older table's requests are moot
        relatedRoutine_ = StartRoutine(_FetchAndProcessRelatedStories(allNodes));
    }
    PopulateNodesToggleGroup();
    OnNodeTableBuilt();
}

std::string KGSceneController::StoriesNearbyText() const {
    const auto stories = std::count_if(allNodes.begin(), allNodes.end(), [](const auto& n) { return n != nullptr; });
    if (stories == 0) return "No stories here yet";
    return std::to_string(stories) + (stories == 1 ? " story" : " stories") + " nearby — look around";
}

void KGSceneController::OnNodeTableBuilt() {
    std::string text = StoriesNearbyText();
    if (!pendingNotice.empty()) text = pendingNotice + " " + text;
    pendingNotice.clear();
    if (snackbar) snackbar->SnackbarTextUpdate(text);
}

Routine KGSceneController::_FetchAndProcessRelatedStories(std::vector<std::shared_ptr<KGNode>> nodes) {
    struct Progress {
        int requested = 0;
        int processed = 0;
    };
    auto progress = std::make_shared<Progress>();
    for (const std::shared_ptr<KGNode>& node : nodes) {
        // A node's neighbours arrive once; a table kept from an earlier answer is not asked again.
        if (!node || node->neighboursReceived || !strapiAPI) continue;
        ++progress->requested;
        strapiAPI->GetStoryConnections(node->wid,
                                       [this, token = lifetime(), node, progress](std::optional<std::string> answer) {
                                           if (token.expired()) return;
                                           if (answer) ProcessRelatedStories(*node, *answer);
                                           ++progress->processed;
                                       });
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
    if (!doc || !doc->is_array()) {
        engine().log().Warning("Related stories of story " + node.wid + " are not a list");
        return;
    }
    const std::size_t n = doc->size();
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
        if (const Json* images = JsonGet(entry, "neighbor_images"); images && images->is_array() && !images->empty()) {
            std::vector<std::string> paths;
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
        ++node.neighbour_count;
    }
}

// --- node list ----------------------------------------------------------------------

void KGSceneController::PopulateNodesToggleGroup() {
    if (!NodesToggleGroup) return;
    if (auto* rect = NodesToggleGroup->GetComponent<RectTransform>()) {
        rect->pivot.y = 1;
        rect->SetSizeWithCurrentAnchors(1, static_cast<float>(nodeCount) * nodeRowPitch + 20);
    }
    // A shorter table is not left scrolled past its end, out of sight.
    if (SceneObject* view = NodesToggleGroup->parent())
        if (auto* scroll = view->GetComponent<ScrollRect>(); scroll && scroll->content) scroll->ScrollBy({0, 0});
    std::vector<SceneObject*> old;
    for (auto& child : NodesToggleGroup->children()) old.push_back(child.get());
    for (SceneObject* child : old)
        if (!child->destroyed()) scene().Destroy(*child);
    if (!nodeToggleTemplate) return;
    ToggleGroup* group = NodesToggleGroup->GetComponent<ToggleGroup>();
    float y = nodeFirstRow;
    for (const std::shared_ptr<KGNode>& node : allNodes) {
        if (!node || node->label.empty()) continue;
        SceneObject& o = scene().Instantiate(nodeToggleTemplate, NodesToggleGroup);
        Toggle* toggle = o.GetComponent<Toggle>();
        if (toggle && group) toggle->setGroup(group);
        Text* label = nullptr;
        if (SceneObject* l = o.FindChild("Label")) label = l->GetComponent<Text>();
        if (label) label->setText(node->label);
        if (toggle)
            toggle->onValueChanged.AddListener(lifetime(), [this, label](bool on) { OnNodeToggled(on, label); });
        if (auto* r = o.GetComponent<RectTransform>()) r->anchoredPosition = {0, y};
        y -= nodeRowPitch;
    }
}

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
