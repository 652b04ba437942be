#pragma once
// The in-place message of a scene that shows the server's stories on
// something of its own (the map, the immersive square) when they could not
// be loaded: the sign-in gave up, or the list request failed for good. Its
// Retry signs in again and lets the scene load its stories again, as the
// story list's Retry does.
#include <functional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/result.h"
#include "story_service/story.h"

namespace vesk {

class Scene;
class SceneObject;
class StrapiAPI;
class Text;

class StoriesNotice : public Component {
public:
    static constexpr const char* kLoginFailedMessage = "Couldn't sign in to the story server.";
    static constexpr const char* kRequestFailedMessage = "Couldn't load the stories.";

    StrapiAPI* strapiAPI = nullptr;
    SceneObject* message = nullptr;  // hidden until needed
    Text* messageText = nullptr;
    // Starts the scene's story loader again (after a request that failed for good).
    std::function<void()> reload;

    // The list request failed for good, or its answer held no list.
    void ShowRequestFailed();
    // The stories arrived after all (a second request that was still on its way).
    void Hide();
    void RetryClicked();
    bool shown() const;

protected:
    // A sign-in that gave up shows the message.
    void Update() override;

private:
    void Show(const char* text);
    bool requestFailed_ = false;
};

// A list loader's answer for a scene with a notice (which may be null): a
// failure shows on it, a list hides it and its published stories are added
// to `stories`. Whether the answer held a list.
bool TakePublishedStories(StoriesNotice* notice, Result<std::vector<Story>> read, std::vector<Story>& stories);

// The message panel over the scene's canvas ("StoriesMessage", its text
// "StoriesMessageText" and "RetryButton"), hidden, wired to `notice`.
void BuildStoriesNotice(Scene& scene, SceneObject& canvas, StoriesNotice& notice);

}  // namespace vesk
