#pragma once
// The "Story" scene's controller: the newest published stories as a
// scrolling list (thumbnail, title, "By " + author), the detail panel a tap
// opens, and the creation tab whose submission reloads the list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/image.h"
#include "platform/engine/scene.h"
#include "story_service/story.h"
#include "story_service/story_list_loader.h"

namespace vesk {

class Button;
class Dropdown;
class InputField;
class RawImage;
class RectTransform;
class Text;
class UIImage;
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
    // While a story is sent: a line whose bar runs to and fro (the upload
    // reports no progress of its own); hidden otherwise (optional).
    SceneObject* publishProgress = nullptr;
    RectTransform* publishProgressBar = nullptr;
    Button* submitButton = nullptr;  // not interactable while a story is sent (optional)

    // --- creation form ---
    InputField* title_input = nullptr;
    InputField* content_input = nullptr;
    InputField* lati_input = nullptr;
    InputField* longi_input = nullptr;
    InputField* alti_input = nullptr;
    Dropdown* tag_input = nullptr;    // option 0: no tag chosen
    RawImage* imageCanvas = nullptr;  // preview of the picked picture
    TexturePtr image;                 // the picture to upload
    // Where an incomplete form is told to the user as well (optional).
    SnackbarTextManager* snackbar = nullptr;
    // Each number field's frame, tinted while the field holds what is not a
    // number the server takes, and the label beside it that says why (optional).
    UIImage* lati_frame = nullptr;
    UIImage* longi_frame = nullptr;
    UIImage* alti_frame = nullptr;
    Text* lati_error = nullptr;
    Text* longi_error = nullptr;
    Text* alti_error = nullptr;

    // Starts the story loader at once (a reload control may call it).
    void GetStoriesWithDelay();
    // The list area's Retry: signs in again if that had failed, empties the
    // list and loads it again.
    void RetryButtonClicked();
    // Adds a list item for every published story of a story-list response.
    void ProcessJson(std::string_view json);
    // Opens the detail panel with a story.
    void ItemClicked(const Story& story);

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
    static constexpr const char* kSentForReviewMessage = "Sent for review.";
    static constexpr const char* kNotPublishedMessage =
        "Not published: the story server did not take the story or could not be reached. Your text is kept.";
    // The server took no more stories for review (429): from this address this hour, or waiting overall.
    static constexpr const char* kTooManyStoriesMessage =
        "Not sent: too many stories were sent for review; try again later. Your text is kept.";
    static constexpr const char* kUploadFailedMessage =
        "Not published: the picture could not be uploaded. Your text is kept.";
    static constexpr const char* kPublishingMessage = "Publishing\u2026";
    static constexpr const char* kNumbersWrongMessage = "Not sent: correct the marked fields.";
    // Colours of the status line: success, failure, and while the form waits.
    static constexpr Vec4 kSuccessColor{0.51f, 0.74f, 1.0f, 1};
    static constexpr Vec4 kErrorColor{1.0f, 0.56f, 0.56f, 1};
    static constexpr Vec4 kWaitingColor{0.66f, 0.71f, 0.80f, 1};
    static constexpr Vec4 kFieldFrameColor{0.13f, 0.16f, 0.22f, 1};
    static constexpr Vec4 kFieldErrorFrameColor{0.90f, 0.30f, 0.30f, 1};

    // Why a coordinate text would be refused, in plain words; nothing when it
    // is a plain decimal number (a dot for the decimals) within [min, max].
    static std::optional<std::string> NumberFieldProblem(std::string_view text, double min, double max);
    bool publishing() const { return publishing_; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool SnackbarShows(const std::string& text) const;
    // Every text input filled and a tag chosen.
    bool FormComplete() const;
    enum class ListState { Loading, Shown, Empty, LoginFailed, RequestFailed };
    void ShowListState(ListState state);
    void OnStoryCreated(const Result<std::string>& response, const std::string& title);
    void OnStories(Result<std::vector<Story>> stories);
    // A list item for every published story; false when there is no list
    // or item template to add them to.
    bool AddStoryItems(std::vector<Story> stories);
    void ResetAfterCreation();
    void ShowPickedPicture(TexturePtr picture);
    // Marks each number field that holds what the server would refuse; true when all are good.
    bool CheckNumberFields();
    void SetPublishing(bool on);
    void ShowPublishStatus(const std::string& text, Vec4 color);
    void OnPublishFailed(const std::string& message);

    StoryListLoader storyLoader_{*this, {kLoginPollSeconds, kRequestPauseSeconds}};
    bool listFilled_ = false;  // an answer of the current loader has built the list
    ListState listState_ = ListState::Loading;
    bool publishing_ = false;
    std::uint64_t publishGeneration_ = 0;
    int uploadErrorSink_ = 0;  // a log sink that notices a failed picture upload while publishing
    float progressPhase_ = 0;
};

}  // namespace vesk
