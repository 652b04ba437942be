#include "story_view/story_detail_panel.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/media/url_opener.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "shell/phone_haptic.h"
#include "story_service/strapi_api.h"
#include "story_view/server_picture.h"
#include "story_view/story_panel_layout.h"
#include "story_view/story_text.h"

namespace vesk {
namespace {

constexpr const char* kLoadingVideo = "Loading video...";
constexpr const char* kNoOtherVideo = "No other video...";
constexpr const char* kNoVideoFound = "No video found";
constexpr const char* kVideoPlayerError = "VideoPlayer error: ";

bool Present(const std::optional<std::string>& slot) {
    return slot.has_value();
}

}  // namespace

IVideoPlayer& StoryDetailPanel::videoPlayer() {
    if (!player_) {
        auto* factory = engine().services().Get<IVideoPlayerFactory>();
        player_ = factory ? factory->CreatePlayer() : nullptr;
        if (!player_) player_ = MakeUnavailableVideoPlayer();
    }
    return *player_;
}

void StoryDetailPanel::Update() {
    // Scenes fill the media lists in their own steps (the AR scenes slot by
    // slot): the rules follow them every frame.
    ApplyViewRules();
    if (!player_) return;
    player_->Poll();
    if (InfoTabVideoPlayer) InfoTabVideoPlayer->texture = player_->renderTarget();
}

void StoryDetailPanel::ApplyViewRules() {
    bool changed = false;
    const auto show = [&changed](SceneObject* o, bool shown) {
        if (!o || o->activeSelf() == shown) return;
        o->SetActive(shown);
        changed = true;
    };
    const auto& firstVideo = otherVideosURL[0];
    const bool hasVideo = firstVideo && !firstVideo->empty();
    show(InfoTabVideoRow, hasVideo);
    // Without a video its status ("No video found") stays for the log and
    // the scene's dump, but is not shown as if it were an error.
    if (videoTextError && videoTextError->enabled() != hasVideo) {
        videoTextError->setEnabled(hasVideo);
        changed = true;
    }
    const auto pictures = std::count_if(otherImagesURL.begin(), otherImagesURL.end(), Present);
    for (Button* arrow : {InfoTabImageBackButton, InfoTabImageNextButton})
        if (arrow) show(&arrow->gameObject(), pictures > 1);
    // The frame holds the picture, its arrows and the video view: a story
    // without pictures shows none, unless its video plays.
    const bool picture = hasPicture_ || pictures > 0;
    if (InfoTabImage) show(&InfoTabImage->gameObject(), picture);
    show(InfoTabImageFrame, picture || videoViewShown());
    // What moved is laid out at once, not a frame later.
    if (changed && InfoTabImageFrame && InfoTabImageFrame->parent())
        if (auto* layout = InfoTabImageFrame->parent()->GetComponent<StoryPanelLayout>()) layout->Apply();
}

void StoryDetailPanel::ShowStoryText(const std::string& html) {
    if (InfoTabStoryText) vesk::ShowStoryText(*InfoTabStoryText, html);
}

bool StoryDetailPanel::StepwiseVideoNavigation() const {
    return variant == DetailPanelVariant::Offsite || variant == DetailPanelVariant::Indoor ||
           variant == DetailPanelVariant::Outdoor;
}

// --- open-step operations ------------------------------------------------------

void StoryDetailPanel::ResetMediaLists() {
    otherImagesIndex = 0;
    otherVideosIndex = 0;
    otherImagesURL = {};
    otherVideosURL = {};
    ApplyViewRules();
}

void StoryDetailPanel::FillMediaLists(const Story& story) {
    ResetMediaLists();
    for (std::size_t i = 0; i < Story::kMediaSlots; ++i) {
        const std::optional<std::string>& path = story.Pictures[i];
        if (!path || path->empty()) continue;
        engine().log().Info("URL ++++ " + *path);
        otherImagesURL[i] = *path;
    }
    for (std::size_t j = 0; j < Story::kMediaSlots; ++j) {
        const std::optional<std::string>& path = story.Videos[j];
        if (!path) continue;
        otherVideosURL[j] = strapiAPI ? strapiAPI->getFullVideoURL(*path) : *path;
    }
    UpdatePlayButton();
}

void StoryDetailPanel::UpdatePlayButton() {
    const auto& first = otherVideosURL[0];
    const bool hasVideo = first && !first->empty();
    // The video's previous/next buttons go with Play: without a video they
    // would be buttons that do nothing.
    for (Button* button : {InfoTabPlayButton, InfoTabVideoPrevButton, InfoTabVideoNextButton})
        if (button) button->gameObject().SetActive(hasVideo);
    ApplyViewRules();
}

void StoryDetailPanel::BindButtons() {
    const auto bind = [this](Button* button, void (StoryDetailPanel::*handler)()) {
        if (button) button->onClick.AddListener(lifetime(), [this, handler] { (this->*handler)(); });
    };
    bind(InfoTabBackButton, &StoryDetailPanel::InfoTabBackButtonClicked);
    bind(InfoTabPlayButton, &StoryDetailPanel::PlayButtonClicked);
    bind(InfoTabImageBackButton, &StoryDetailPanel::ImageBackButtonClicked);
    bind(InfoTabImageNextButton, &StoryDetailPanel::ImageNextButtonClicked);
    bind(InfoTabVideoPrevButton, &StoryDetailPanel::VideoPrevButtonClicked);
    bind(InfoTabVideoNextButton, &StoryDetailPanel::VideoNextButtonClicked);
    bind(InfoTabVideoBackButton, &StoryDetailPanel::VideoBackButtonClicked);
    bind(ExternalLinkButton, &StoryDetailPanel::ExternalLinkButtonClicked);
}

void StoryDetailPanel::ShowPanel() {
    // Every open shows another story (or the same one anew): a video played
    // before is stopped and its view closed, so no old video box covers it.
    if (player_) {
        player_->Stop();
        player_->ReleaseRenderTarget();
    }
    HideVideoView();
    if (InfoTab) InfoTab->SetActive(true);
    ApplyViewRules();
    // A story opens at its top.
    if (InfoTabScroll && InfoTabScroll->content) InfoTabScroll->content->anchoredPosition.y = 0;
}

void StoryDetailPanel::HidePanel() {
    if (InfoTab) InfoTab->SetActive(false);
}

bool StoryDetailPanel::panelShown() const {
    return InfoTab && InfoTab->activeSelf();
}

void StoryDetailPanel::ShowVideoView() {
    if (InfoTabVideoPlayer) InfoTabVideoPlayer->gameObject().SetActive(true);
    ApplyViewRules();  // the view lies in the picture's frame
}

void StoryDetailPanel::HideVideoView() {
    if (InfoTabVideoPlayer) InfoTabVideoPlayer->gameObject().SetActive(false);
    ApplyViewRules();
}

bool StoryDetailPanel::videoViewShown() const {
    return InfoTabVideoPlayer && InfoTabVideoPlayer->gameObject().activeSelf();
}

void StoryDetailPanel::ShowPicture(const std::optional<std::string>& path) {
    hasPicture_ = path && !path->empty();
    ApplyViewRules();
    ShowServerPicture(strapiAPI, InfoTabImage, path);
}

void StoryDetailPanel::SetVideoAtOpen(const std::optional<std::string>& firstVideoUrl) {
    if (variant == DetailPanelVariant::Map || variant == DetailPanelVariant::Immersive) return;
    IVideoPlayer& player = videoPlayer();
    if (firstVideoUrl) {
        SetStatus(variant == DetailPanelVariant::Offsite ? kLoadingVideo : "");
        SourceChanged(*firstVideoUrl);
        return;
    }
    player.Stop();
    player.setUrl("");
    SetStatus(kNoVideoFound);
    player.ReleaseRenderTarget();
}

// --- pictures ------------------------------------------------------------------------

void StoryDetailPanel::ImageNextButtonClicked() {
    if (StepwiseVideoNavigation()) engine().log().Info("next");
    StepImage(+1);
}

void StoryDetailPanel::ImageBackButtonClicked() {
    StepImage(-1);
}

void StoryDetailPanel::StepImage(int delta) {
    const int target = otherImagesIndex + delta;
    if (target < 0 || target >= kMediaSlots) return;
    const auto& slot = otherImagesURL[static_cast<std::size_t>(target)];
    if (!Present(slot)) return;
    otherImagesIndex = target;
    if (!InfoTabImage) return;
    InfoTabImage->sprite = nullptr;
    if (strapiAPI) strapiAPI->DownloadImage(*slot, InfoTabImage, true);
}

// --- videos --------------------------------------------------------------------------

void StoryDetailPanel::VideoNextButtonClicked() {
    if (StepwiseVideoNavigation())
        MessageVideoStep(+1);
    else
        QuietVideoStep(+1);
}

void StoryDetailPanel::VideoPrevButtonClicked() {
    if (StepwiseVideoNavigation())
        MessageVideoStep(-1);
    else
        QuietVideoStep(-1);
}

void StoryDetailPanel::QuietVideoStep(int delta) {
    const int target = otherVideosIndex + delta;
    if (target < 0 || target >= kMediaSlots) return;
    const auto& slot = otherVideosURL[static_cast<std::size_t>(target)];
    if (!Present(slot)) return;
    otherVideosIndex = target;
    SetStatus(kLoadingVideo);
    SourceChanged(*slot);
}

void StoryDetailPanel::MessageVideoStep(int delta) {
    engine().log().Info(delta > 0 ? "VideoNext" : "VideoPrev");
    if (delta > 0 ? otherVideosIndex >= kMediaSlots - 1 : otherVideosIndex <= 0) return;
    otherVideosIndex += delta;
    const auto& slot = otherVideosURL[static_cast<std::size_t>(otherVideosIndex)];
    if (Present(slot)) {
        SetStatus(kLoadingVideo);
        SourceChanged(*slot);
    } else {
        SetStatus(kNoOtherVideo);
        otherVideosIndex -= delta;
    }
}

void StoryDetailPanel::SourceChanged(const std::string& url) {
    IVideoPlayer& player = videoPlayer();
    player.setUrl(url);
    // The player does not start a new source by itself: while the video view
    // is open and on screen (its panel shown) the new video is prepared and
    // played as a play press would; a view left open under a hidden panel
    // waits for Play.
    const bool onScreen = InfoTabVideoPlayer && InfoTabVideoPlayer->gameObject().activeInHierarchy();
    if (onScreen && !url.empty()) PrepareCurrentSource();
}

void StoryDetailPanel::PlayButtonClicked() {
    PhoneHaptic::Vibrate(engine(), 10);
    IVideoPlayer& player = videoPlayer();
    if (StepwiseVideoNavigation()) {
        engine().log().Info("Play Video");
        ShowVideoView();
        if (player.url().empty()) return;
    } else {
        // Play always starts again from the first video.
        player.Stop();
        player.ReleaseRenderTarget();
        player.setUrl(otherVideosURL[0].value_or(""));
        ShowVideoView();
        if (player.url().empty()) return;
        SetStatus(kLoadingVideo);
    }
    PrepareCurrentSource();
}

void StoryDetailPanel::PrepareCurrentSource() {
    IVideoPlayer& player = videoPlayer();
    // Registered once per preparation, replacing the previous handlers, so a
    // second press never plays twice or opens the link twice.
    player.prepareCompleted = [this] { OnPrepared(); };
    player.errorReceived = [this](const std::string& message) { OnVideoError(message); };
    player.Prepare();
}

void StoryDetailPanel::OnPrepared() {
    videoPlayer().Play();
    if (variant != DetailPanelVariant::Indoor && variant != DetailPanelVariant::Outdoor) SetStatus("");
}

void StoryDetailPanel::OnVideoError(const std::string& message) {
    engine().log().Error(kVideoPlayerError + message);
    switch (variant) {
        case DetailPanelVariant::Offsite:
            SetStatus(kVideoPlayerError + message);
            break;
        case DetailPanelVariant::Map:
        case DetailPanelVariant::Immersive:
            SetStatus(message);
            break;
        case DetailPanelVariant::Indoor:
        case DetailPanelVariant::Outdoor:
            break;
    }
    // The user can still watch it outside the app.
    OpenInDefaultHandler(videoPlayer().url());
}

void StoryDetailPanel::VideoBackButtonClicked() {
    if (StepwiseVideoNavigation()) {
        PhoneHaptic::Vibrate(engine(), 10);
        SetStatus("");
    }
    HideVideoView();
}

// --- panel and link --------------------------------------------------------------------

void StoryDetailPanel::InfoTabBackButtonClicked() {
    PhoneHaptic::Vibrate(engine(), 10);
    HidePanel();
    if (InfoTabImage) InfoTabImage->sprite = nullptr;
}

void StoryDetailPanel::ExternalLinkButtonClicked() {
    if (!externalURL) return;
    PhoneHaptic::Vibrate(engine(), 10);
    OpenInDefaultHandler(*externalURL);
}

void StoryDetailPanel::SetExternalLink(const std::optional<std::string>& link) {
    externalURL = link && !link->empty() ? link : std::nullopt;
    if (ExternalLinkButton) ExternalLinkButton->gameObject().SetActive(externalURL.has_value());
}

void StoryDetailPanel::OpenInDefaultHandler(const std::string& url) {
    vesk::OpenInDefaultHandler(engine(), url);
}

void StoryDetailPanel::SetStatus(const std::string& text) {
    if (videoTextError) videoTextError->setText(text);
}

}  // namespace vesk
