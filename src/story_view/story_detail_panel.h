#pragma once
// The story detail panel (story tab): one story's title, text, a gallery of up
// to nine pictures, a video area for up to nine videos and the external link.
// Every story-showing scene carries one, configured with its variant; the
// variant decides the small differences in navigation, play and video back
// (see DetailPanelVariant). The scene sets the element fields, binds the
// buttons (BindButtons) and runs its own open step with the operations
// below.
//
// What a visitor sees is the same in every scene: the story text through
// the one story text path (story_text.h) in its own label, while the content
// label keeps the text the scene sets, undrawn; the video row only for a
// story with a video (the status label keeps its text, undrawn, without
// one); the picture arrows only with more than one picture; no picture frame
// without a picture; "Open link" wherever the story has a link.
//
// Put the component on an object that stays active (the scene's controller):
// it drives the video player every frame, also while the panel is hidden.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/component.h"
#include "platform/media/video_player.h"
#include "story_service/story.h"

namespace vesk {

class Button;
class RawImage;
class ScrollRect;
class SceneObject;
class StrapiAPI;
class Text;
class UIImage;

enum class DetailPanelVariant {
    Offsite,    // story list: stepwise video navigation with messages, play keeps the source, link
    Map,        // quiet video navigation, play restarts from the first video, no video back
    Immersive,  // as the map, with a video back that only hides the view
    Indoor,     // as off-site, but play leaves the status label alone
    Outdoor,    // as indoor
};

class StoryDetailPanel : public Component {
public:
    static constexpr int kMediaSlots = 9;
    using MediaSlots = std::array<std::optional<std::string>, kMediaSlots>;

    DetailPanelVariant variant = DetailPanelVariant::Offsite;
    // Downloads the pictures and turns video paths into URLs.
    StrapiAPI* strapiAPI = nullptr;

    // --- elements (a scene without one leaves it null) ------------------------
    SceneObject* InfoTab = nullptr;            // panel root ("InfoTabMap" on the map, "infoTab" immersive)
    Text* InfoTabTitle = nullptr;              // "title" on the map and immersive
    Text* InfoTabContent = nullptr;            // "content" on the map and immersive (kept, not drawn)
    Text* InfoTabStoryText = nullptr;          // the story text as shown (ShowStoryText)
    SceneObject* InfoTabImageFrame = nullptr;  // the picture, its arrows and the video view
    SceneObject* InfoTabVideoRow = nullptr;    // Play and the video arrows
    UIImage* InfoTabImage = nullptr;
    RawImage* InfoTabVideoPlayer = nullptr;  // the player's view; shows its render target
    Text* videoTextError = nullptr;          // video status label
    Button* InfoTabBackButton = nullptr;
    Button* InfoTabImageBackButton = nullptr;
    Button* InfoTabImageNextButton = nullptr;
    Button* InfoTabVideoPrevButton = nullptr;
    Button* InfoTabVideoNextButton = nullptr;
    Button* InfoTabVideoBackButton = nullptr;
    Button* InfoTabPlayButton = nullptr;
    Button* ExternalLinkButton = nullptr;
    ScrollRect* InfoTabScroll = nullptr;  // the scrolling column; back at its top when a story opens

    // --- state -------------------------------------------------------------------
    MediaSlots otherImagesURL{};  // server-relative picture paths
    MediaSlots otherVideosURL{};  // absolute video URLs
    std::int32_t otherImagesIndex = 0;
    std::int32_t otherVideosIndex = 0;
    std::optional<std::string> externalURL;

    // The panel's player (made from the platform's factory on first use).
    IVideoPlayer& videoPlayer();

    // --- operations of the scenes' open steps -------------------------------------
    // Both lists empty, both indices 0.
    void ResetMediaLists();
    // From a story: up to nine cover pictures and
    // nine videos (lists reset first), then the play button's visibility.
    void FillMediaLists(const Story& story);
    // Play and the video's previous/next buttons shown exactly when video slot 0 holds a URL.
    void UpdatePlayButton();
    // The shown story's external link; the link button is shown only with one
    // (an empty text is no link).
    void SetExternalLink(const std::optional<std::string>& link);
    // The story text as the visitor sees it, from the story's HTML.
    void ShowStoryText(const std::string& html);
    // The video row, the status label, the picture arrows and the frame as
    // the shown story's media say (also every frame).
    void ApplyViewRules();
    // Binds every button the scene has set to its handler.
    void BindButtons();

    // Shows the panel for a story: the player is stopped and the video view closed first.
    void ShowPanel();
    void HidePanel();
    bool panelShown() const;
    void ShowVideoView();
    void HideVideoView();
    bool videoViewShown() const;

    // Clears InfoTabImage and downloads the picture at `path` into it (aspect
    // ratio kept). Without a path the element is left empty with height 0, as
    // after a failed download.
    void ShowPicture(const std::optional<std::string>& path);
    // The player's source when a story opens: the first video's URL with the
    // variant's status text (prepared and played when the video view is open
    // on the shown panel), or, without one, a stopped player with no source, "No video found"
    // and no picture. The map and immersive variants leave the player alone
    // (their play sets the source).
    void SetVideoAtOpen(const std::optional<std::string>& firstVideoUrl);

    // --- button handlers -------------------------------------------------------------
    void ImageNextButtonClicked();
    void ImageBackButtonClicked();
    void VideoNextButtonClicked();
    void VideoPrevButtonClicked();
    void PlayButtonClicked();
    void VideoBackButtonClicked();
    void InfoTabBackButtonClicked();
    void ExternalLinkButtonClicked();

protected:
    void Update() override;

private:
    bool StepwiseVideoNavigation() const;  // off-site, indoor, outdoor
    void StepImage(int delta);
    void QuietVideoStep(int delta);
    void MessageVideoStep(int delta);
    void SetStatus(const std::string& text);
    // A new source (story opened, video navigation): played at once when the view is open.
    void SourceChanged(const std::string& url);
    void PrepareCurrentSource();
    void OnPrepared();
    void OnVideoError(const std::string& message);
    void OpenInDefaultHandler(const std::string& url);

    std::unique_ptr<IVideoPlayer> player_;
    bool hasPicture_ = false;  // the last ShowPicture had a path
};

}  // namespace vesk
