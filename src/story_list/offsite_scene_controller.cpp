#include "story_list/offsite_scene_controller.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/text_format.h"
#include "platform/media/gallery_picker.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "shell/phone_haptic.h"
#include "shell/snackbar_text_manager.h"
#include "story_list/format_html.h"
#include "story_service/story_reader.h"
#include "story_service/strapi_api.h"
#include "story_view/server_picture.h"
#include "story_view/story_detail_panel.h"

namespace vesk {
namespace {

// Whether a failed request's status line ("HTTP/1.1 429 Too Many Requests",
// "HTTP/2 429") says 429: the server limits the stories sent for review.
bool IsTooManyRequests(std::string_view statusLine) {
    if (!statusLine.starts_with("HTTP/")) return false;
    const std::size_t space = statusLine.find(' ');
    if (space == std::string_view::npos) return false;
    const std::string_view rest = statusLine.substr(space + 1);
    return rest.starts_with("429") && (rest.size() == 3 || rest[3] == ' ');
}

constexpr const char* kFormIncomplete = "Please fill in all fields and select a valid tag.";
constexpr const char* kLoginSucceeded = "Strapi login successful";  // the client's sign-in line

bool IsEmpty(const InputField* field) {
    return !field || field->text().empty();
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// How far the bar of the waiting line runs, in parts of the line per second.
constexpr float kProgressSpeed = 0.8f;

// The template's parts, found by position; null when the template differs.
UIImage* ItemPicture(SceneObject& item) {
    if (item.childCount() < 1 || item.GetChild(0).childCount() < 1) return nullptr;
    return item.GetChild(0).GetChild(0).GetComponent<UIImage>();
}
Text* ItemTitle(SceneObject& item) {
    return item.childCount() < 2 ? nullptr : item.GetChild(1).GetComponent<Text>();
}
Text* ItemAuthor(SceneObject& item) {
    if (item.childCount() < 2 || item.GetChild(1).childCount() < 1) return nullptr;
    return item.GetChild(1).GetChild(0).GetComponent<Text>();
}

}  // namespace

void OffsiteSceneController::Start() {
    if (panel) {
        panel->variant = DetailPanelVariant::Offsite;
        panel->HidePanel();
        panel->BindButtons();
        panel->HideVideoView();
    }
    if (homeButton) homeButton->onClick.AddListener(lifetime(), [this] { HomeButtonClicked(); });
    ShowListState(ListState::Loading);
    GetStoriesWithDelay();
}

void OffsiteSceneController::Update() {
    // The waiting line's bar runs to and fro while a story is sent.
    if (publishing_ && publishProgressBar) {
        if (RectTransform* line = publishProgressBar->parentRect()) {
            progressPhase_ = std::fmod(progressPhase_ + engine().time().unscaledDeltaTime() * kProgressSpeed, 2.0f);
            const float t = progressPhase_ < 1 ? progressPhase_ : 2 - progressPhase_;
            const float room = line->size().x - publishProgressBar->size().x;
            publishProgressBar->anchoredPosition = {(t - 0.5f) * room, 0};
        }
    }
    // The loader keeps waiting for a login that has given up; the visitor is told.
    if (!storiesReceived && strapiAPI && strapiAPI->loginFailed && listState_ == ListState::Loading)
        ShowListState(ListState::LoginFailed);
    // The snackbar keeps a text until it is replaced: the form's complaint
    // goes as soon as the form is complete.
    if (SnackbarShows(kFormIncomplete) && FormComplete()) snackbar->SnackbarTextUpdate(std::string());
    // The sign-in line concerns the list, not the form: it goes once the form shows.
    if (SnackbarShows(kLoginSucceeded) && title_input && title_input->gameObject().activeInHierarchy())
        snackbar->SnackbarTextUpdate(std::string());
}

bool OffsiteSceneController::SnackbarShows(const std::string& text) const {
    return snackbar && snackbar->snackBarText && snackbar->snackBarText->text() == text;
}

bool OffsiteSceneController::FormComplete() const {
    const bool textsFilled = !IsEmpty(title_input) && !IsEmpty(content_input) && !IsEmpty(lati_input) &&
                             !IsEmpty(longi_input) && !IsEmpty(alti_input);
    const bool tagChosen =
        tag_input && tag_input->value() > 0 && static_cast<std::size_t>(tag_input->value()) < tag_input->options.size();
    return textsFilled && tagChosen;
}

void OffsiteSceneController::OnDestroy() {
    if (uploadErrorSink_) engine().log().RemoveSink(uploadErrorSink_);
    uploadErrorSink_ = 0;
}

void OffsiteSceneController::ShowListState(ListState state) {
    listState_ = state;
    // Once the list stands the sign-in line has said its piece.
    if ((state == ListState::Shown || state == ListState::Empty) && SnackbarShows(kLoginSucceeded))
        snackbar->SnackbarTextUpdate(std::string());
    if (loadingIndicator) loadingIndicator->SetActive(state == ListState::Loading);
    const bool message =
        state == ListState::Empty || state == ListState::LoginFailed || state == ListState::RequestFailed;
    if (listMessage) listMessage->SetActive(message);
    if (listMessageText && message)
        listMessageText->setText(state == ListState::Empty         ? kNoStoriesMessage
                                 : state == ListState::LoginFailed ? kLoginFailedMessage
                                                                   : kRequestFailedMessage);
}

void OffsiteSceneController::RetryButtonClicked() {
    PhoneHaptic::Vibrate(engine(), 10);
    ShowListState(ListState::Loading);
    if (strapiAPI) strapiAPI->Login();
    storiesReceived = false;
    listFilled_ = false;
    if (contentList) {
        while (contentList->childCount() > 0) scene().Destroy(*contentList->children().back());
        if (auto* rect = contentList->GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(*rect);
    }
    GetStoriesWithDelay();
}

// --- story loader -------------------------------------------------------------------

void OffsiteSceneController::GetStoriesWithDelay() {
    // One loader at a time: a new start replaces one still running, and
    // answers to an earlier loader's requests are dropped. Fifty stories are
    // some 150 KB of JSON: read on a worker, so the frame the answer lands in
    // stays short; the list is built on the frame loop, and the answer counts
    // as handled once it is.
    storyLoader_.AskForNewest(kListSize);
    storyLoader_.readInBackground = true;
    storyLoader_.done = [this] { return storiesReceived; };
    storyLoader_.deliver = [this](Result<std::vector<Story>> stories) { OnStories(std::move(stories)); };
    storyLoader_.Start(strapiAPI);
}

void OffsiteSceneController::OnStories(Result<std::vector<Story>> stories) {
    storiesReceived = true;
    listFilled_ = stories && AddStoryItems(std::move(*stories));
    if (!listFilled_)
        ShowListState(ListState::RequestFailed);
    else
        ShowListState(contentList && contentList->childCount() > 0 ? ListState::Shown : ListState::Empty);
}

void OffsiteSceneController::ProcessJson(std::string_view json) {
    storyLoader_.maxStories = kListSize;
    if (auto stories = storyLoader_.Read(json)) AddStoryItems(std::move(*stories));
}

bool OffsiteSceneController::AddStoryItems(std::vector<Story> stories) {
    if (!contentList || !listItemTemplate) return false;
    DropDrafts(stories);
    for (Story& story : stories) {
        SceneObject& listItem = scene().Instantiate(listItemTemplate, contentList);
        listItem.setName("StoryItem_" + story.Id.value_or(""));
        if (UIImage* picture = ItemPicture(listItem)) ShowServerPicture(strapiAPI, picture, story.ThumbnailURL);
        if (Text* title = ItemTitle(listItem)) title->setText(story.Title);
        if (Text* author = ItemAuthor(listItem)) author->setText("By " + story.Author.value_or(""));
        if (auto* button = listItem.GetComponent<Button>())
            button->onClick.AddListener(lifetime(), [this, story = std::move(story)] { ItemClicked(story); });
    }
    if (auto* rect = contentList->GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(*rect);
    return true;
}

// --- detail panel -------------------------------------------------------------------------

void OffsiteSceneController::ItemClicked(const Story& story) {
    PhoneHaptic::Vibrate(engine(), 10);
    if (!panel) return;
    panel->ResetMediaLists();
    engine().log().Info("Item " + story.Id.value_or("") + " clicked");
    panel->ShowPanel();
    if (panel->InfoTabContent) panel->InfoTabContent->setText(FormatHTML(story.Content));
    if (panel->InfoTabTitle) panel->InfoTabTitle->setText("<b>" + story.Title + "</b>");
    panel->ShowStoryText(story.Content);
    panel->ShowPicture(story.Pictures[0]);
    const bool coordinatesRead = story.LatitudeText && story.LongitudeText && ParseGeneralNumber(*story.LatitudeText) &&
                                 ParseGeneralNumber(*story.LongitudeText);
    if (!coordinatesRead) engine().log().Warning("Invalid latitude or longitude values.");
    std::optional<std::string> video;
    if (story.Videos[0]) video = strapiAPI ? strapiAPI->getFullVideoURL(*story.Videos[0]) : *story.Videos[0];
    panel->SetVideoAtOpen(video);
    panel->SetExternalLink(story.Link);
    panel->FillMediaLists(story);
}

// --- feedback-only buttons ----------------------------------------------------------------

void OffsiteSceneController::HomeButtonClicked() {
    PhoneHaptic::Vibrate(engine(), 10);
}
void OffsiteSceneController::interactiveMapButtonClicked() {
    PhoneHaptic::Vibrate(engine(), 10);
}
void OffsiteSceneController::CreateTabButtonClicked() {
    PhoneHaptic::Vibrate(engine(), 10);
}
void OffsiteSceneController::CreateTabBackButtonClicked() {
    PhoneHaptic::Vibrate(engine(), 10);
}

// --- creation form -------------------------------------------------------------------------

void OffsiteSceneController::OnUploadImageBtnPress() {
    PhoneHaptic::Vibrate(engine(), 10);
    engine().log().Info("Upload Pressed");
    PickImage(kPickMaxSize);
}

void OffsiteSceneController::PickImage(int maxSize) {
    auto* picker = engine().services().Get<IGalleryPicker>();
    if (!picker) {
        engine().log().Info(std::string("Permission result: ") + GalleryPermissionName(GalleryPermission::Denied));
        return;
    }
    const LifetimeToken life = lifetime();
    const GalleryPermission permission = picker->GetImageFromGallery(
        [this, life, maxSize](std::optional<std::string> path) {
            if (life.expired()) return;
            engine().log().Info("Image path: " + path.value_or(""));
            if (!path) return;
            auto* loader = engine().services().Get<IGalleryPicker>();
            TexturePtr picture = loader ? loader->LoadImageAtPath(*path, maxSize, false, true, false) : nullptr;
            if (!picture) {
                engine().log().Info("Couldn't load texture from " + *path);
                return;
            }
            ShowPickedPicture(std::move(picture));
        },
        "", "image/*");
    engine().log().Info(std::string("Permission result: ") + GalleryPermissionName(permission));
}

void OffsiteSceneController::ShowPickedPicture(TexturePtr picture) {
    if (imageCanvas) {
        imageCanvas->texture = picture;
        // The preview keeps the picture's shape inside its frame.
        if (RectTransform* rect = imageCanvas->rectTransform(); rect && picture->width() > 0 && picture->height() > 0) {
            RectTransform* frame = rect->parentRect();
            const Vec2 box = frame ? frame->size() : rect->size();
            const float scale =
                std::min(box.x / static_cast<float>(picture->width()), box.y / static_cast<float>(picture->height()));
            rect->SetSizeWithCurrentAnchors(0, static_cast<float>(picture->width()) * scale);
            rect->SetSizeWithCurrentAnchors(1, static_cast<float>(picture->height()) * scale);
        }
    }
    image = std::move(picture);
}

std::optional<std::string> OffsiteSceneController::NumberFieldProblem(std::string_view text, double min, double max) {
    const std::string_view s = TrimBlanks(text);
    if (s.empty()) return "Write a number here";
    // A plain decimal number: digits with at most one dot, an optional sign.
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    std::size_t digits = 0, dots = 0;
    bool comma = false, other = false;
    for (std::size_t k = i; k < s.size(); ++k) {
        const char c = s[k];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++dots;
        else if (c == ',')
            comma = true;
        else
            other = true;
    }
    if (comma && !other) return "Use a dot, not a comma";
    if (other || digits == 0 || dots > 1) return "Write a number, such as 44.39";
    double value = 0;
    const std::string plain(s.substr(s[0] == '+' ? 1 : 0));
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return "Write a number, such as 44.39";
    if (value < min || value > max) return "Must be between " + FormatGeneral(min) + " and " + FormatGeneral(max);
    return std::nullopt;
}

bool OffsiteSceneController::CheckNumberFields() {
    struct Field {
        InputField* input;
        UIImage* frame;
        Text* reason;
        double min, max;
    };
    // The altitude's range is what a place on the ground can have, in metres.
    const Field fields[] = {{lati_input, lati_frame, lati_error, -90, 90},
                            {longi_input, longi_frame, longi_error, -180, 180},
                            {alti_input, alti_frame, alti_error, -500, 9000}};
    bool good = true;
    for (const Field& f : fields) {
        const auto problem = f.input ? NumberFieldProblem(f.input->text(), f.min, f.max) : std::nullopt;
        if (f.frame) f.frame->color = problem ? kFieldErrorFrameColor : kFieldFrameColor;
        if (f.reason) f.reason->setText(problem.value_or(""));
        good = good && !problem;
    }
    return good;
}

void OffsiteSceneController::ShowPublishStatus(const std::string& text, Vec4 color) {
    if (!publishStatus) return;
    publishStatus->color = color;
    publishStatus->setText(text);
}

void OffsiteSceneController::SetPublishing(bool on) {
    publishing_ = on;
    progressPhase_ = 0;
    if (submitButton) {
        submitButton->interactable = !on;
        // Drawn dimmed while it takes no press.
        if (submitButton->targetGraphic) submitButton->targetGraphic->color.a = on ? 0.45f : 1.0f;
    }
    if (publishProgress) publishProgress->SetActive(on);
    if (!on && uploadErrorSink_) {
        engine().log().RemoveSink(uploadErrorSink_);
        uploadErrorSink_ = 0;
    }
}

void OffsiteSceneController::OnSubmitBtnPress() {
    PhoneHaptic::Vibrate(engine(), 10);
    // One story per press: until the first has its answer (the request engine
    // may be retrying it), a second press sends nothing.
    if (publishing_) return;
    // A press that sends nothing says why on screen too, and the message
    // goes once the form is complete.
    if (!FormComplete()) {
        engine().log().Error(kFormIncomplete);
        if (snackbar) snackbar->SnackbarTextUpdate(kFormIncomplete);
        return;
    }
    if (snackbar && snackbar->snackBarText && snackbar->snackBarText->text() == kFormIncomplete)
        snackbar->SnackbarTextUpdate(std::string());
    // The server refuses a coordinate that is not a plain number in its
    // range, and the request engine would try it again and again: such a
    // form is not sent, and the field says what is wrong.
    if (!CheckNumberFields()) {
        engine().log().Warning("The story was not sent: a coordinate is not a number in its range");
        ShowPublishStatus(kNumbersWrongMessage, kErrorColor);
        return;
    }
    if (!strapiAPI) return;
    ShowPublishStatus(kPublishingMessage, kWaitingColor);
    SetPublishing(true);
    const std::uint64_t generation = ++publishGeneration_;
    // The client only logs a failed picture upload (the story is then not
    // created and no answer comes): the form hears of it here.
    const LifetimeToken life = lifetime();
    uploadErrorSink_ = engine().log().AddSink([this, life, generation](LogLevel level, std::string_view line) {
        if (life.expired() || level != LogLevel::Error || !line.starts_with("Image upload error")) return;
        if (generation != publishGeneration_ || !publishing_) return;
        OnPublishFailed(kUploadFailedMessage);  // the log calls a copy of its sinks: this one may go
    });
    const auto trimmed = [](const InputField* f) { return std::string(TrimBlanks(f->text())); };
    strapiAPI->CreateStory(title_input->text(), content_input->text(), trimmed(lati_input), trimmed(longi_input),
                           trimmed(alti_input), image,
                           tag_input->options[static_cast<std::size_t>(tag_input->value())].text, true,
                           [this, life, generation, title = title_input->text()](Result<std::string> response) {
                               if (life.expired() || generation != publishGeneration_) return;
                               OnStoryCreated(response, title);
                           });
}

void OffsiteSceneController::OnPublishFailed(const std::string& message) {
    SetPublishing(false);
    engine().log().Warning("The story was not created; the form keeps its contents");
    ShowPublishStatus(message, kErrorColor);
}

void OffsiteSceneController::OnStoryCreated(const Result<std::string>& response, const std::string& title) {
    // A request that failed for good created nothing: clearing the form would
    // throw away what the curator wrote, so it stays for another try.
    if (!response) {
        OnPublishFailed(IsTooManyRequests(response.error()) ? kTooManyStoriesMessage : kNotPublishedMessage);
        return;
    }
    SetPublishing(false);
    // A visitor's story waits for a curator's review: the server keeps it unpublished.
    const Result<Story> created = ReadStory(*response);
    const bool unpublished = created && !created->Published;
    ShowPublishStatus(unpublished ? kSentForReviewMessage : kPublishedMessage, kSuccessColor);
    engine().log().Info((unpublished ? "Story sent for review: " : "Story published: ") + title);
    ResetAfterCreation();
}

void OffsiteSceneController::ResetAfterCreation() {
    for (InputField* field : {title_input, content_input, lati_input, longi_input, alti_input})
        if (field) field->setText("");
    if (tag_input) tag_input->setValue(0);
    if (imageCanvas) imageCanvas->texture = nullptr;
    image = nullptr;
    storiesReceived = false;
    listFilled_ = false;
    ShowListState(ListState::Loading);
    if (contentList) {
        while (contentList->childCount() > 0) scene().Destroy(*contentList->children().back());
        if (auto* rect = contentList->GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(*rect);
    }
    GetStoriesWithDelay();
}

}  // namespace vesk
