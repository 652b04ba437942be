#pragma once
// The detail panel's screen elements with the app's look, for every scene
// that shows stories. Each variant gets the element names and buttons of its
// scene:
//   Offsite, Indoor, Outdoor: root "InfoTab", "InfoTabTitle", "InfoTabContent",
//     back "InfoTabBackButton", every video button and "ExternalLinkButton";
//   Map: root "InfoTabMap", "title", "content", back "BackButton", no video
//     back;
//   Immersive: root "infoTab", "title", "content", back "BackButton".
// Shared by all: "InfoTabImage", "InfoTabImageBackButton", "InfoTabImageNextButton",
// "InfoTabPlayButton", "InfoTabVideoPrevButton", "InfoTabVideoNextButton",
// "videoTextError", "ExternalLinkButton" (in "InfoTabLinkRow"), the video view
// "InfoTabVideoPlayer" (with "InfoTabVideoBackButton" inside it), and the
// text container "InfoTabContentContainer" holding the story text as shown
// ("InfoTabStoryText", its links tappable) and the content label, whose
// height a TextContainerFitter keeps equal to the shown text's. Under the
// Back button everything scrolls as one column ("InfoTabContentScroll"
// holding "InfoTabColumn"), laid out under its content by a StoryPanelLayout:
// title, picture frame "InfoTabImageFrame", "InfoTabVideoRow", status, link
// row, text.
#include <string>

#include "platform/engine/scene.h"

namespace vesk {

class StoryDetailPanel;
enum class DetailPanelVariant;

struct DetailPanelNames {
    std::string root;
    std::string title;
    std::string content;
    std::string backButton;
};
DetailPanelNames DetailPanelNamesFor(DetailPanelVariant variant);

// Builds the panel under `parent` (a full-screen canvas) and sets the element
// fields of `panel` for its variant. The map and immersive scenes bind their
// back button themselves when a story opens, so their panel's
// InfoTabBackButton field stays null (find the button by its name).
// Returns the panel root; it is left active, scenes hide it when they start.
SceneObject& BuildStoryDetailPanel(Scene& scene, SceneObject& parent, StoryDetailPanel& panel);

}  // namespace vesk
