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

}  // namespace vesk
