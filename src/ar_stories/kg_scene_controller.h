#pragma once
// What the indoor and outdoor scene controllers share: the knowledge-graph
// node table built from the stories around the device (with the stories
// request loop, the related-stories fan-out and the node list), and the
// hotspot, connection and model operations (the hotspot info box, the story
// tab, the thirteen story models with their drift correction).
//
// IndoorSceneController and OutdoorSceneController derive from it; hotspots
// and connection icons find it on the "IndoorController" or
// "OutdoorController" object. The outdoor scene places a story as soon as its
// node is stored (OnNodeStored) and leaves the play button alone when a
// hotspot is chosen (setsPlayButtonOnHotspot).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ar_stories/kg_node.h"
#include "platform/engine/component.h"
#include "platform/engine/component_ref.h"
#include "platform/engine/math.h"
#include "platform/engine/result.h"
#include "platform/engine/scene.h"
#include "story_service/story.h"
#include "story_service/story_list_loader.h"

namespace vesk {

class RectTransform;
class SnackbarTextManager;
class StoryDetailPanel;
class StoriesNotice;
class StrapiAPI;
class Text;

// The model templates a scene sets, one per kind.
struct StoryModelTemplates {
    Template boat, bench, chair, note, canoe, longSeashell, coffee, painting, donut, seashell, postcards, cup,
        binoculars;
};

class KGSceneController : public Component {
public:
    static constexpr const char* kHotspotPrefix = "HotspotObject";
    static constexpr double kStoriesQueryInterval = 4.0;    // seconds between location queries
    static constexpr double kLoginPollInterval = 1.0;       // seconds between login checks
    static constexpr double kRelatedRequestInterval = 0.1;  // seconds between related-stories requests
    static constexpr double kSpawnDelay = 0.1;              // seconds before a model appears
    static constexpr double kDriftCheckInterval = 4.0;      // seconds between drift tests
    static constexpr float kMaxDrift = 1.0f;                // metres a model may stray from its hotspot
    static constexpr float kNodeRowPitch = 50;              // node list row height
    static constexpr float kNodeFirstRow = -35;             // y of the first node toggle
    static constexpr int kMaxNodes = 100;                   // stories of an answer taken (the largest page)

    // --- references set in the scene ---
    StrapiAPI* strapiAPI = nullptr;
    SnackbarTextManager* snackbar = nullptr;
    // Shown when the nearby stories failed for good (or the sign-in gave up); its Retry asks again.
    StoriesNotice* storiesNotice = nullptr;
    SceneObject* NodesToggleGroup = nullptr;  // vertical list with a ToggleGroup
    // The node list's geometry, in the list's units; a scene whose rows are
    // taller than the standard 50 sets its own.
    float nodeRowPitch = kNodeRowPitch;
    float nodeFirstRow = kNodeFirstRow;
    Template nodeToggleTemplate;  // a Toggle with a child "Label" text
    SceneObject* SaveKGButton = nullptr;
    SceneObject* inf = nullptr;  // the hotspot info box
    Text* InfoParentTitle = nullptr;
    Text* InfoParentText = nullptr;
    Text* InfoParentStoryText = nullptr;  // the box's text as shown (InfoParentText is kept, undrawn)
    RectTransform* InfoParentContent = nullptr;
    StoryDetailPanel* storyTab = nullptr;  // the story tab; it holds the media lists and the link
    StoryModelTemplates models;
    // A public visitor deployment ("hide_curator_tools": "true") keeps the
    // curator's tools (the plane toggle and its hint) off screen, whatever
    // the scenarios show.
    bool hideCuratorTools = false;
    std::vector<SceneObject*> curatorTools;
    static constexpr const char* kHideCuratorToolsKey = "hide_curator_tools";
    static bool CuratorToolsHiddenBy(const std::string& value) { return value == "true" || value == "1"; }

    // --- node table ---
    std::vector<std::shared_ptr<KGNode>> allNodes;  // null for an unpublished story
    int nodeCount = 0;
    std::vector<int> indicesOfNodes;
    bool storiesReceived = false;
    std::shared_ptr<KGNode> selectedNode;

    // --- hotspots ---
    SceneObjectRef selectedHotspot;
    int _selectedNodeID = -1;
    std::optional<std::string> imageURL;
    std::vector<SceneObjectRef> spawnedModels;

    // Said before the count of stories once the next table stands (a save's
    // confirmation outlives the restart that follows it).
    std::string pendingNotice;
    // "3 stories nearby — look around", "1 story nearby — look around", "No stories here yet".
    std::string StoriesNearbyText() const;
    static std::string SavedText(const std::string& title) { return "Saved to " + title + "."; }
    static constexpr const char* kNotSavedText =
        "Not saved: the story server did not answer. Your anchor is kept; press Save to try again.";
    static std::string SavingText(const std::string& title) { return "Saving to " + title + "…"; }
    // Where a model stands from its hotspot: above it and to its side, so it
    // does not hide the hotspot (the drift correction keeps it there).
    static constexpr float kModelBeside = 0.3f;
    static Vec3 ModelPlaceFor(Vec3 hotspotPosition, float lift) {
        return hotspotPosition + Vec3(kModelBeside, lift, 0);
    }

    // Stories request loop: until an answer is taken, waits for the login in
    // 1-second steps, then asks for the stories around the device's last
    // position, one query at a time, 4 seconds after an answer without
    // stories. A query that fails for good ends the loop and shows the
    // stories notice; this starts it again. A loop still running is replaced.
    void GetNearbyStoriesWithDelay();
    // Builds the node table from a story-list answer, starts the related
    // stories and rebuilds the node list.
    void ProcessJson(const std::string& json);
    // The same from the stories an answer held (nothing when it held no list:
    // the table stays as it was).
    void BuildNodeTable(const Result<std::vector<Story>>& stories);
    Routine _FetchAndProcessRelatedStories(std::vector<std::shared_ptr<KGNode>> nodes);
    // Fills one node's neighbour arrays from a related-stories answer.
    void ProcessRelatedStories(KGNode& node, const std::string& answer);
    void PopulateNodesToggleGroup();
    void OnNodeToggled(bool enabled, Text* label);

    // The node of a hotspot name ("HotspotObject" + index), or -1.
    static int NodeIndexOfHotspot(const std::string& hotspotName);
    KGNode* NodeAt(int index) const;

    // --- presses both AR scenes answer alike (their scenario controllers call them) ---
    virtual void OnBackClicked() {}
    virtual void OnPlaceToggled(bool /*enabled*/) {}
    virtual void OnStoryToggled(bool /*enabled*/) {}

    void click_hotspot(const std::string& hotspotName);
    void ClickConnections(int hotspotNode, int connection);
    void OnReadMoreClicked();
    void OnCloseHotspotBoxClicked();

    Routine SpawnAfterDelay(std::string label, Vec3 position, Quat rotation, Vec3 scale, float delay,
                            SceneObjectRef anchor);
    void CallSpawnWithDelay(const std::string& label, Vec3 position, Quat rotation, Vec3 scale, SceneObjectRef anchor);
    // The model for a story title: exact match of the lower-cased title, the
    // binoculars for any other. Null when the scene set no such template.
    const Template* ModelTemplateFor(const std::string& label) const;
    void SpawnModelByName(const std::string& label, Vec3 position, Quat rotation, Vec3 scale, SceneObjectRef anchor);
    Routine TrackAndCorrectDrift(SceneObjectRef model, SceneObjectRef anchor);
    void ClearAllSpawnedModels();

protected:
    void LateUpdate() override;
    // Called when an answer replaces the table, before its nodes are stored.
    virtual void OnNodeTableReplaced() {}
    // Called right after node `index` is stored in a new table.
    virtual void OnNodeStored(const std::shared_ptr<KGNode>& node, int index);
    // Called once an answer's table and node list are built: the snackbar
    // says how many stories there are and what to do (after any pending notice).
    virtual void OnNodeTableBuilt();
    // Whether choosing a hotspot shows the play button exactly when the story has a video.
    virtual bool setsPlayButtonOnHotspot() const { return true; }
    // Whether an answer that arrives after the one the loop took (the loop asks
    // again 4 seconds after an answer without stories) still replaces the
    // table. A scene that places its stories as their nodes are stored says
    // no: a second answer would place every story again beside the first.
    virtual bool takesLaterStoriesAnswers() const { return true; }

private:
    void ShowInfoBox();
    void SetContentSize();
    void SetStoryTabVideo(const std::optional<std::string>& firstVideo);

    void OnStoriesAnswer(Result<std::vector<Story>> stories);
    StoryListLoader storiesLoader_{*this, {kLoginPollInterval, kStoriesQueryInterval}};
    std::uint64_t relatedRoutine_ = 0;
};

}  // namespace vesk
