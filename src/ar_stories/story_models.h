#pragma once
// The thirteen story models, simple recognisable shapes built from the
// engine's primitives (about one to two units across; the scenes spawn them
// at a scale of 0.1): boat, bench, chair, note, canoe, long seashell, coffee,
// painting, donut, seashell, postcards, cup and binoculars.
#include "ar_stories/kg_scene_controller.h"

namespace vesk {

StoryModelTemplates DefaultStoryModels();

}  // namespace vesk
