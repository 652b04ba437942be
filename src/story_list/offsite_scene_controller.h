#pragma once
// The "Story" scene's controller: the newest published stories as a
// scrolling list (thumbnail, title, "By " + author), the detail panel a tap
// opens, and the creation tab whose submission reloads the list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/image.h"
#include "platform/engine/scene.h"
#include "platform/net/json_util.h"

namespace vesk {

class Button;
class Dropdown;
class InputField;
class RawImage;
class Text;
class SnackbarTextManager;
class StoryDetailPanel;
class StrapiAPI;

class OffsiteSceneController : public Component {
public:
    static constexpr int kListSize = 50;
    static constexpr double kLoginPollSeconds = 1.0;
    static constexpr double kRequestPauseSeconds = 6.0;
    static constexpr int kPickMaxSize = 1024;

    StrapiAPI* strapiAPI = nullptr;
    StoryDetailPanel* panel = nullptr;
    // A button whose child 0 holds the picture element as its child 0, whose
    // child 1 is the title label, which holds the author label as its child 0.
    Template listItemTemplate;
    SceneObject* contentList = nullptr;  // parent of the list items
    bool storiesReceived = false;
    Button* homeButton = nullptr;

    // --- what the list area says (each optional) ---
    // Shown while the list loads.
    SceneObject* loadingIndicator = nullptr;
    // Shown in place of the list when the sign-in or the request failed for
    // good, or the server has no stories: a message and a Retry button that
    // loads the list again.
    SceneObject* listMessage = nullptr;
    Text* listMessageText = nullptr;
    // Under the creation form: that the story was published, or that it was
    // not (the form then keeps what was typed).
    Text* publishStatus = nullptr;

    // --- creation form ---
    InputField* title_input = nullptr;
    InputField* content_input = nullptr;
    InputField* lati_input = nullptr;
    InputField* longi_input = nullptr;
    InputField* alti_input = nullptr;
    Dropdown* tag_input = nullptr;  // option 0: no tag chosen
    RawImage* imageCanvas = nullptr;  // preview of the picked picture
    TexturePtr image;              // the picture to upload
    // Where an incomplete form is told to the user as well (optional).
    SnackbarTextManager* snackbar = nullptr;

    // Starts the story loader at once (a reload control may call it).
    void GetStoriesWithDelay();
    // The list area's Retry: signs in again if that had failed, empties the
    // list and loads it again.
    void RetryButtonClicked();
    // Adds a list item for every published story of a story-list response.
    void ProcessJson(std::string_view json);
    // Opens the detail panel with a story. `author` is accepted and not used.
    void ItemClicked(const std::optional<std::string>& id, const std::optional<std::string>& author,
                     const std::optional<std::string>& title, const std::optional<std::string>& content,
                     const std::optional<std::string>& coverImage, const std::optional<std::string>& lati,
                     const std::optional<std::string>& longi, const std::optional<std::string>& videoURL,
                     const std::optional<std::string>& link, const Json& storyItem);

    // Feedback only (a 10 ms vibration); what the controls show or load is
    // wired in the scene.
    void HomeButtonClicked();
    void interactiveMapButtonClicked();
    void CreateTabButtonClicked();
    void CreateTabBackButtonClicked();

    // --- creation form ---
    void OnUploadImageBtnPress();
    void PickImage(int maxSize);
    void OnSubmitBtnPress();

    static constexpr const char* kLoginFailedMessage = "Couldn't sign in to the story server.";
    static constexpr const char* kRequestFailedMessage = "Couldn't load the stories.";
    static constexpr const char* kNoStoriesMessage = "There are no stories yet.";
    static constexpr const char* kPublishedMessage = "Story published.";
    static constexpr const char* kNotPublishedMessage = "Not published; your text is kept.";

protected:
    void Start() override;
    void Update() override;

private:
    enum class ListState { Loading, Shown, Empty, LoginFailed, RequestFailed };
    void ShowListState(ListState state);
    void OnStoryCreated(const std::optional<std::string>& response, const std::string& title);
    Routine StoryLoader(std::uint64_t generation);
    void OnStoriesAnswer(std::uint64_t generation, std::optional<std::string> response);
    Routine ReadStoriesAnswer(std::uint64_t generation, std::string response);
    // ProcessJson's work on the parsed answer; false when it holds no "data"
    // array (nothing added).
    bool AddStoryItems(std::optional<Json> parsed);
    void ResetAfterCreation();
    void ShowPickedPicture(TexturePtr picture);

    std::uint64_t loaderGeneration_ = 0;
    std::uint64_t loaderRoutine_ = 0;
    bool listFilled_ = false;  // an answer of the current loader has built the list
    ListState listState_ = ListState::Loading;
};

}  // namespace vesk
