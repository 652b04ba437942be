#pragma once
// Scene content of "Story": the story list, the creation tab and the detail panel.
#include <string>
#include <vector>

#include "platform/engine/scene.h"

namespace vesk {

// The tag drop-down's options: option 0 is "no tag chosen", then the tags.
const std::vector<std::string>& StoryTagOptions();

// The list item: a button "StoryItem" (renamed per story) holding
// "StoryItemThumbnailFrame" > "StoryItemThumbnail", and "StoryItemTitle" >
// "StoryItemAuthor".
SceneObject& BuildStoryListItem(Scene& scene, SceneObject* parent);

void BuildStoryScene(Scene& scene);

}  // namespace vesk
