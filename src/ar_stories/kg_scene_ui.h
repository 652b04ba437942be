#pragma once
// Screen elements of the AR scenes around the node table and the hotspots,
// wired to a KGSceneController: the hotspot info box "info_parent" (with
// "InfoParentTitle", "InfoParentContent" holding "InfoParentText",
// "HotspotReadMoreButton" and "HotspotCloseButton", built hidden), the node
// list "NodesToggleGroup" (the content of the scroll view "NodesScrollView")
// with its "SaveKGButton" (hidden), and the story tab
// (the detail panel in its indoor or outdoor variant, on the controller's object).
#include "platform/engine/scene.h"

namespace vesk {

struct ARSceneControls;
class KGSceneController;
class StrapiAPI;
enum class DetailPanelVariant;

// With `bindButtons` the buttons call the controller's read more and close;
// without, the scene reports them itself.
SceneObject& BuildHotspotInfoBox(Scene& scene, SceneObject& canvas, KGSceneController& controller,
                                 bool bindButtons = true);
SceneObject& BuildNodeList(Scene& scene, SceneObject& canvas, KGSceneController& controller);
// Adds the detail panel to the controller's object, builds its elements
// (hidden) and binds its buttons.
void BuildStoryTab(Scene& scene, SceneObject& canvas, KGSceneController& controller, StrapiAPI& strapi,
                   DetailPanelVariant variant);
// The message with a Retry for nearby stories that could not be loaded
// ("StoriesMessage", "RetryButton", built hidden); Retry starts the loop again.
void BuildNearbyStoriesNotice(Scene& scene, SceneObject& canvas, KGSceneController& controller, StrapiAPI& strapi);

// What both AR scenes give their controller alike: the story client and the
// snackbar, the thirteen models, the node list between the list toggles'
// panel and the actions with its save button above them, the hotspot box
// (its buttons reported by the scene, and put into `controls`), the story
// tab of `variant` and the nearby stories' notice; the curator's tools
// (hidden by the deployment's "hide_curator_tools") and the hotspots' titles
// in `titles`.
void BuildKGSceneParts(Scene& scene, SceneObject& canvas, SceneObject& titles, KGSceneController& controller,
                       StrapiAPI& strapi, ARSceneControls& controls, DetailPanelVariant variant);

}  // namespace vesk
