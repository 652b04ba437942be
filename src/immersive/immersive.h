#pragma once
// The "Immersive" scene's controller: a 3D place whose objects carry the
// titles of stories as their names. Touching one opens a card for the story
// of the same title (compared lower-cased and without spaces); the card's
// Read More opens the detail panel (immersive variant).
//
// Touches keep selecting while a card or the panel is open (the panel covers
// the screen, so its touches stay with it); `blockRaycast` only records that
// a card is open.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/scene.h"
#include "story_service/story.h"
#include "story_service/story_list_loader.h"

namespace vesk {

class StoriesNotice;
class StoryDetailPanel;
class StrapiAPI;

class Immersive : public Component {
public:
    static constexpr int kListSize = 50;
    static constexpr double kLoginPollSeconds = 1.0;
    static constexpr double kRequestPauseSeconds = 4.0;
    static constexpr Vec2 kCardPosition{0, -650};

    StrapiAPI* strapiAPI = nullptr;
    StoryDetailPanel* panel = nullptr;  // the immersive variant; its root is infoTab
    bool storiesReceived = false;
    std::vector<Story> stories;
    std::vector<SceneObject*> StoryMapInfoArray;  // cards open; removed ones leave the list
    Template clickedStoryInfo;                    // the card; without it no card is shown
    SceneObject* canvasContainer = nullptr;       // where cards go
    SceneObject* infoTab = nullptr;
    bool blockRaycast = false;
    StoriesNotice* storiesNotice = nullptr;  // optional: says when the stories could not be loaded

    void ProcessJson(std::string_view json);
    // Finds the story of the object the ray hits first, and opens it.
    void HandleRaycast(const Ray& ray);
    // Lower case, every U+0020 removed (other blanks stay).
    static std::string Normalize(std::string_view text);
    void OnStoryClicked(const Story& story);
    void OnReadMoreClicked(const Story& story);
    void OnCloseClicked(SceneObject* card);
    void SwitchToHomeScene();
    // Loads the stories again (the notice's Retry after a failed request).
    void ReloadStories();

protected:
    void Start() override;
    void Update() override;

private:
    void StartStoryLoader();
    void OnStories(Result<std::vector<Story>> read);
    void RemoveCards();

    StoryListLoader storyLoader_{*this, {kLoginPollSeconds, kRequestPauseSeconds}};
};

}  // namespace vesk
