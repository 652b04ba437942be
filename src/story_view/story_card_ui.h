#pragma once
// The story card of the map and immersive scenes: a small panel with the
// story's thumbnail, its title and two buttons. Its layout is what both
// scenes look for: child 0 holds the thumbnail element as its child 0, the
// first label is the title, and the buttons are "ReadMoreButton" and
// "CloseButton".
#include <functional>

#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/scene.h"

namespace vesk {

class StrapiAPI;
struct Story;

SceneObject& BuildStoryCard(Scene& scene, SceneObject* parent);

// Opens a card for `story` from `cardTemplate` under `parent` at `position`:
// the title in its first label, Read More and Close bound (for as long as
// `owner` lives; a part the card lacks is skipped), the thumbnail
// downloading into child 0's child 0.
SceneObject& OpenStoryCard(Scene& scene, const Template& cardTemplate, SceneObject* parent, Vec2 position,
                           StrapiAPI* api, const Story& story, LifetimeToken owner, std::function<void()> onReadMore,
                           std::function<void(SceneObject*)> onClose);

}  // namespace vesk
